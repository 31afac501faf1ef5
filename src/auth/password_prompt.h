#pragma once

#include <string_view>

#include "mtproto/crypto/secure_bytes.h"

// The hidden password prompt: the prompt goes to the controlling terminal and one line is read
// back from it with echo off. The line lives only in a buffer that is overwritten with zeros
// when it is freed (its whole capacity, also on every growth).
namespace auth {

// Opens /dev/tty and reads the password there, so a login whose standard streams are
// redirected still asks the person at the terminal. Throws mtproto::Error: without a terminal,
// that a password is needed and must be typed in a terminal, over the system's error; else the
// operating system's message (a read failure, or "unexpected end of file" when input ends
// before a line does).
mtproto::crypto::SecureBytes prompt_password(std::string_view prompt);

// The same on an open terminal descriptor. Echo is restored on every way out: a return, an
// error, and a signal that ends the process (Ctrl-C, a hang-up, a termination request), which
// then ends it exactly as it would have without the prompt.
mtproto::crypto::SecureBytes prompt_password_on(int tty_fd, std::string_view prompt);

}  // namespace auth
