#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>

#include "mtproto/bytes.h"
#include "mtproto/transport/framing.h"
#include "mtproto/transport/obfuscation.h"

namespace mtproto::net {

// One TCP connection to a data center speaking the obfuscated transport:
// whole MTProto packets in, whole frames out. It knows nothing of sessions.
class TransportConnection {
 public:
  struct Options {
    transport::Framing framing = transport::Framing::PaddedIntermediate;
    std::size_t max_frame_bytes = transport::FrameReader::default_max_frame_bytes;
  };

  // Connects and prepares the obfuscation header, which leaves with the first packet: one
  // write and one wake-up of the server instead of two. Errors become mtproto::Error with the
  // endpoint in the message.
  static asio::awaitable<std::unique_ptr<TransportConnection>> open(
      asio::ip::tcp::endpoint endpoint, std::int16_t dc_id, Options options);

  TransportConnection(const TransportConnection&) = delete;
  TransportConnection& operator=(const TransportConnection&) = delete;

  // Frames and writes one packet. Not to be called while another send runs.
  asio::awaitable<void> send(ByteView payload);
  // Reads until one frame is complete. Not to be called while another receive runs.
  asio::awaitable<transport::Frame> receive();

  // Closes the socket; a pending send or receive ends with an error.
  void close();

 private:
  using Header = std::array<std::uint8_t, transport::Obfuscation::kHeaderSize>;

  TransportConnection(asio::ip::tcp::socket socket, const Header& header,
                      transport::Obfuscation obfuscation, Options options);

  asio::ip::tcp::socket socket_;
  Header header_;
  bool header_sent_ = false;
  transport::Obfuscation obfuscation_;
  Options options_;
  transport::FrameReader reader_;
};

}  // namespace mtproto::net
