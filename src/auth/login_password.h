#pragma once

#include <asio/awaitable.hpp>
#include <functional>

#include "mtproto/crypto/secure_bytes.h"

namespace auth {

// Coroutine parameters: the coroutines here take the objects they use by reference, as every
// caller co_awaits them at once and so outlives them; none is spawned or kept.

class Telegram;

// Asks for one password; throws the input/output error of the prompt.
using PasswordPrompt = std::function<mtproto::crypto::SecureBytes()>;

inline constexpr const char* kPasswordPrompt = "Telegram two-step verification password: ";

// The two-step verification after the phone accepted the QR code: at most three passwords,
// each checked with SRP against fresh password settings (30 s per request); a challenge that
// expired in between is fetched again once. On success the session is the account's (as after
// a QR login without password). A wrong password before the third prompts once more with
// "Incorrect password; try again." on `terminal_fd`. Every password buffer and every derived
// secret is overwritten with zeros before it is freed. Throws mtproto::Error.
asio::awaitable<void> check_two_step_password(const Telegram& telegram, PasswordPrompt prompt,
                                              int terminal_fd);

}  // namespace auth
