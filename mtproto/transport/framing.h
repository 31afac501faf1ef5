#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "mtproto/bytes.h"

namespace mtproto::transport {

// How MTProto packets are cut out of the TCP stream.
enum class Framing {
  Abridged,            // length in 4-byte words: one byte, or 0x7f and three bytes
  Intermediate,        // four-byte little-endian length
  PaddedIntermediate,  // as Intermediate, followed by 0..15 random bytes counted in the length
};

// The four bytes that name the framing in the obfuscated header.
std::array<std::uint8_t, 4> protocol_tag(Framing framing);

// A packet's payload. With padded framing it still holds the random tail; the
// MTProto layer knows its own message length and drops the rest.
struct Packet {
  PacketBytes payload;
};

// A negative status such as -404 (unknown auth key) or -429 (too many
// connections) that the server sends instead of a packet.
struct TransportError {
  std::int32_t code = 0;
};

using Frame = std::variant<Packet, TransportError>;

// Wraps one payload in a frame. `padding` is used only by padded framing and
// must hold at most 15 bytes (callers pass random bytes).
Bytes encode_frame(Framing framing, ByteView payload, ByteView padding = {});

// Cuts frames out of a byte stream fed in chunks of any size. The stream is read
// straight into the reader's storage (read_area, then commit): a frame longer than one
// read is received into the buffer its packet is handed out in, so a large packet is
// never copied. A length beyond `max_frame_bytes` fails before anything is allocated for it.
class FrameReader {
 public:
  static constexpr std::size_t default_max_frame_bytes = 8 * 1024 * 1024;
  // The space offered for one read between frames, unless the reader is given another: a frame
  // longer than that is received into a buffer of its own.
  static constexpr std::size_t read_chunk_bytes = 64 * 1024;

  explicit FrameReader(Framing framing, std::size_t max_frame_bytes = default_max_frame_bytes,
                       std::size_t read_bytes = read_chunk_bytes);

  // Where the next bytes of the stream go; never empty. Valid until the next call.
  std::span<std::uint8_t> read_area();
  // The first `size` bytes of read_area() now hold the stream's next bytes.
  void commit(std::size_t size);
  // Copies bytes of the stream in, as read_area and commit do.
  void feed(ByteView bytes);

  // The next complete frame, if one is buffered. Throws mtproto::Error when
  // the stream announces a frame that is too large or malformed.
  std::optional<Frame> next();

 private:
  std::optional<std::size_t> header_length(std::size_t& header_bytes) const;
  bool receiving_large() const { return large_filled_ < large_.size(); }

  Framing framing_;
  std::size_t max_frame_bytes_;
  std::size_t read_bytes_;
  // Small frames, and the start of every frame, between begin_ and end_. Not zeroed when it
  // grows: every byte is written by a read before it is looked at, and a short answer then
  // touches only the memory it fills.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // The packet of a frame longer than what is buffered, filled up to large_filled_;
  // handed out once full.
  PacketBytes large_;
  std::size_t large_filled_ = 0;
};

}  // namespace mtproto::transport
