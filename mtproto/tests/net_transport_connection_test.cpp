#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>
#include <system_error>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/net/transport_connection.h"
#include "mtproto/tests/support/obfuscated_server_side.h"

namespace mtproto::net {
namespace {

using asio::ip::tcp;
using transport::Framing;
using transport::testing_support::ServerSide;

// One intermediate frame's payload, read through the server's side of the stream.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<Bytes> read_frame(tcp::socket& socket, ServerSide& server) {
  std::array<std::uint8_t, 4> length_bytes;
  co_await asio::async_read(socket, asio::buffer(length_bytes), asio::use_awaitable);
  server.incoming.apply(length_bytes);
  const std::uint32_t length = length_bytes[0] | length_bytes[1] << 8 | length_bytes[2] << 16;
  Bytes body(length);
  co_await asio::async_read(socket, asio::buffer(body), asio::use_awaitable);
  server.incoming.apply(body);
  co_return body;
}

// A one-connection server on loopback: reads the header and one frame, then
// answers with the frames given.
// Spawned, but each test runs `io` to its end while `acceptor` lives.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<Bytes> serve_once(tcp::acceptor& acceptor, std::vector<Bytes> answers,
                                  std::array<std::uint8_t, 64>* header_seen) {
  tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
  transport::testing_support::Header header;
  co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
  ServerSide server(header);
  *header_seen = server.decrypted_header;

  Bytes body = co_await read_frame(socket, server);

  for (Bytes& answer : answers) {
    Bytes frame = transport::encode_frame(Framing::Intermediate, answer);
    server.outgoing.apply(frame);
    co_await asio::async_write(socket, asio::buffer(frame), asio::use_awaitable);
  }
  co_return body;
}

asio::awaitable<std::pair<Bytes, std::int32_t>> send_one_receive_two(tcp::endpoint endpoint) {
  auto connection =
      co_await TransportConnection::open(endpoint, 4, {.framing = Framing::Intermediate});
  // A braced list inside a co_await expression trips GCC 12, so the request is named.
  const Bytes request{1, 2, 3, 4, 5, 6, 7, 8};
  co_await connection->send(request);
  const auto first = co_await connection->receive();
  const auto second = co_await connection->receive();
  const PacketBytes& payload = std::get<transport::Packet>(first).payload;
  co_return std::pair{Bytes(payload.begin(), payload.end()),
                      std::get<transport::TransportError>(second).code};
}

// The header and then every frame sent, until the client closes.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::vector<Bytes>> read_all(tcp::acceptor& acceptor) {
  tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
  transport::testing_support::Header header;
  co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
  ServerSide server(header);
  std::vector<Bytes> frames;
  try {
    for (;;) frames.push_back(co_await read_frame(socket, server));
  } catch (const std::system_error&) {
  }
  co_return frames;
}

asio::awaitable<void> send_three(tcp::endpoint endpoint) {
  auto connection =
      co_await TransportConnection::open(endpoint, 2, {.framing = Framing::Intermediate});
  for (std::uint8_t n = 1; n <= 3; ++n) {
    const Bytes request(4 * n, n);
    co_await connection->send(request);
  }
  connection->close();
}

asio::awaitable<void> open_only(tcp::endpoint endpoint) {
  co_await TransportConnection::open(endpoint, 2, {});
}

TEST(TransportConnection, ExchangesFramesThroughTheObfuscatedStream) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  std::array<std::uint8_t, 64> header_seen{};
  const Bytes answer(5000, 0x5a);
  auto served = asio::co_spawn(
      io, serve_once(acceptor, {answer, Bytes{0x6c, 0xfe, 0xff, 0xff}}, &header_seen),
      asio::use_future);

  auto client =
      asio::co_spawn(io, send_one_receive_two(acceptor.local_endpoint()), asio::use_future);
  io.run();

  EXPECT_EQ(served.get(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(header_seen[56], 0xee);
  EXPECT_EQ(header_seen[60], 4);
  const auto [payload, error_code] = client.get();
  EXPECT_EQ(payload, answer);
  EXPECT_EQ(error_code, -404);
}

// The header travels with the first frame; the frames after it follow without one.
TEST(TransportConnection, HeaderPrecedesOnlyTheFirstFrame) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  auto served = asio::co_spawn(io, read_all(acceptor), asio::use_future);
  auto client = asio::co_spawn(io, send_three(acceptor.local_endpoint()), asio::use_future);
  io.run();
  client.get();
  EXPECT_EQ(served.get(), (std::vector<Bytes>{Bytes(4, 1), Bytes(8, 2), Bytes(12, 3)}));
}

TEST(TransportConnection, RefusedConnectionNamesTheAddress) {
  asio::io_context io;
  tcp::endpoint closed;
  {
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    closed = acceptor.local_endpoint();
  }
  auto client = asio::co_spawn(io, open_only(closed), asio::use_future);
  io.run();
  try {
    client.get();
    FAIL() << "connecting to a closed port succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error.chain().front(),
              "Cannot connect to Telegram at 127.0.0.1:" + std::to_string(closed.port()));
  }
}

}  // namespace
}  // namespace mtproto::net
