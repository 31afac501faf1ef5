#pragma once

#include <asio/awaitable.hpp>

namespace mtproto::tl {
struct auth_authorization;
}

namespace auth {

// Coroutine parameters: the coroutines here take the objects they use by reference, as every
// caller co_awaits them at once and so outlives them; none is spawned or kept.

class Telegram;

// Makes the session the account's once Telegram has signed it in (by the QR code or by the
// two-step password): the account's user row, marked as the signed-in one, goes into the peer
// cache, and Telegram's current update state becomes the session's whole state. Store and
// library errors pass up unchanged.
asio::awaitable<void> complete_login(const Telegram& telegram,
                                     const mtproto::tl::auth_authorization& authorization);

}  // namespace auth
