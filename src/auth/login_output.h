#pragma once

#include <string_view>

// What login tells the person at the terminal goes to standard error, unbuffered, so that it
// appears before the program blocks on the network or on the password prompt.
namespace auth {

// Writes all of `text` to `fd`, retrying interrupted and partial writes. A failure is ignored:
// a closed standard error must not end a login that the phone can still confirm.
void write_login_text(int fd, std::string_view text);

}  // namespace auth
