#include "mtproto/net/transport_connection.h"

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "mtproto/crypto/random.h"
#include "mtproto/error.h"

namespace mtproto::net {

namespace {

std::string describe(const asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string ip = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return ip + ":" + std::to_string(endpoint.port());
}

}  // namespace

TransportConnection::TransportConnection(asio::ip::tcp::socket socket, const Header& header,
                                         transport::Obfuscation obfuscation, Options options)
    : socket_(std::move(socket)),
      header_(header),
      obfuscation_(std::move(obfuscation)),
      options_(options),
      reader_(options.framing, options.max_frame_bytes) {}

asio::awaitable<std::unique_ptr<TransportConnection>> TransportConnection::open(
    asio::ip::tcp::endpoint endpoint, std::int16_t dc_id, Options options) {
  asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
  try {
    co_await socket.async_connect(endpoint, asio::use_awaitable);
    socket.set_option(asio::ip::tcp::no_delay(true));
  } catch (const std::exception&) {
    rethrow_with_context("Cannot connect to Telegram at " + describe(endpoint));
  }

  Header header;
  auto obfuscation = transport::Obfuscation::start_client(options.framing, dc_id, header);
  co_return std::unique_ptr<TransportConnection>(
      new TransportConnection(std::move(socket), header, std::move(obfuscation), options));
}

asio::awaitable<void> TransportConnection::send(ByteView payload) {
  // One draw gives the padding's length (its first byte) and up to 15 bytes of padding.
  std::array<std::uint8_t, 16> random{};
  ByteView padding;
  if (options_.framing == transport::Framing::PaddedIntermediate) {
    crypto::random_bytes(random);
    padding = ByteView(random).subspan(1, random[0] % 16);
  }
  Bytes frame = transport::encode_frame(options_.framing, payload, padding);
  obfuscation_.encrypt(frame);
  // The header goes first, in the same write as the first frame.
  const std::array<asio::const_buffer, 2> buffers{
      asio::buffer(header_, header_sent_ ? 0 : header_.size()), asio::buffer(frame)};
  header_sent_ = true;
  try {
    co_await asio::async_write(socket_, buffers, asio::use_awaitable);
  } catch (const std::exception&) {
    rethrow_with_context("Connection to Telegram lost");
  }
}

asio::awaitable<transport::Frame> TransportConnection::receive() {
  for (;;) {
    if (auto frame = reader_.next()) co_return std::move(*frame);
    // Read straight into the frame's storage, as much as the socket has, and undo the
    // obfuscation there in one pass.
    const std::span<std::uint8_t> area = reader_.read_area();
    std::size_t received = 0;
    try {
      received = co_await socket_.async_read_some(asio::buffer(area.data(), area.size()),
                                                  asio::use_awaitable);
    } catch (const std::exception&) {
      rethrow_with_context("Connection to Telegram lost");
    }
    obfuscation_.decrypt(area.first(received));
    reader_.commit(received);
  }
}

void TransportConnection::close() {
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

}  // namespace mtproto::net
