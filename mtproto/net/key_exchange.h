#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>

#include "mtproto/crypto/rsa.h"
#include "mtproto/net/transport_connection.h"
#include "mtproto/session/handshake.h"

namespace mtproto::net {

// Creates an authorization key with data center `dc` over a freshly opened
// connection, trusting only `keys`. Throws mtproto::Error when the server
// answers with a transport error, breaks the protocol or the connection drops. `transport` is
// lent: the caller co_awaits the exchange (under its timeout) before it lets go of it.
asio::awaitable<session::CreatedAuthKey> exchange_key(TransportConnection& transport,
                                                      crypto::RsaKeyRing keys, std::int32_t dc);

}  // namespace mtproto::net
