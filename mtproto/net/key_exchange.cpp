#include "mtproto/net/key_exchange.h"

#include <string>
#include <variant>

#include "mtproto/error.h"

namespace mtproto::net {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<session::CreatedAuthKey> exchange_key(TransportConnection& transport,
                                                      crypto::RsaKeyRing keys, std::int32_t dc) {
  session::Handshake handshake(std::move(keys), dc);
  Bytes first = handshake.start();
  co_await transport.send(first);
  for (;;) {
    transport::Frame frame = co_await transport.receive();
    if (auto* refused = std::get_if<transport::TransportError>(&frame)) {
      throw Error("Telegram refused the key exchange (transport error " +
                  std::to_string(refused->code) + ")");
    }
    auto step = handshake.on_packet(std::get<transport::Packet>(frame).payload);
    if (auto* created = std::get_if<session::CreatedAuthKey>(&step)) co_return std::move(*created);
    Bytes packet = std::move(std::get<session::Handshake::Send>(step).packet);
    co_await transport.send(packet);
  }
}

}  // namespace mtproto::net
