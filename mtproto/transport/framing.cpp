#include "mtproto/transport/framing.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mtproto/error.h"

namespace mtproto::transport {

namespace {

void put_u32_le(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32_le(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The quick-ack flag rides in the top bit of a length; we never ask for quick
// acks, so a server never sets it and it is simply masked off.
constexpr std::uint32_t kLengthMask = 0x7fffffff;

}  // namespace

std::array<std::uint8_t, 4> protocol_tag(Framing framing) {
  switch (framing) {
    case Framing::Abridged:
      return {0xef, 0xef, 0xef, 0xef};
    case Framing::Intermediate:
      return {0xee, 0xee, 0xee, 0xee};
    case Framing::PaddedIntermediate:
      return {0xdd, 0xdd, 0xdd, 0xdd};
  }
  return {};
}

Bytes encode_frame(Framing framing, ByteView payload, ByteView padding) {
  if (framing != Framing::PaddedIntermediate) padding = {};
  Bytes out;
  switch (framing) {
    case Framing::Abridged: {
      if (payload.size() % 4 != 0) throw Error("MTProto packet length is not a multiple of 4");
      const std::size_t words = payload.size() / 4;
      if (words < 0x7f) {
        out.push_back(static_cast<std::uint8_t>(words));
      } else {
        if (words >= (1u << 24)) throw Error("MTProto packet is too large");
        out.push_back(0x7f);
        out.push_back(static_cast<std::uint8_t>(words));
        out.push_back(static_cast<std::uint8_t>(words >> 8));
        out.push_back(static_cast<std::uint8_t>(words >> 16));
      }
      break;
    }
    case Framing::Intermediate:
    case Framing::PaddedIntermediate: {
      if (padding.size() > 15) throw Error("Transport padding is longer than 15 bytes");
      const std::size_t length = payload.size() + padding.size();
      if (length > kLengthMask) throw Error("MTProto packet is too large");
      put_u32_le(out, static_cast<std::uint32_t>(length));
      break;
    }
  }
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), padding.begin(), padding.end());
  return out;
}

FrameReader::FrameReader(Framing framing, std::size_t max_frame_bytes, std::size_t read_bytes)
    : framing_(framing), max_frame_bytes_(max_frame_bytes), read_bytes_(read_bytes) {}

std::span<std::uint8_t> FrameReader::read_area() {
  if (receiving_large()) return std::span(large_).subspan(large_filled_);
  // Consumed bytes are dropped before reading more, so a long stream keeps a small buffer.
  if (begin_ > 0) {
    std::copy(buffer_.get() + begin_, buffer_.get() + end_, buffer_.get());
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_size_ - end_ < read_bytes_) {
    const std::size_t size = end_ + read_bytes_;
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::copy_n(buffer_.get(), end_, grown.get());
    buffer_ = std::move(grown);
    buffer_size_ = size;
  }
  return {buffer_.get() + end_, buffer_size_ - end_};
}

void FrameReader::commit(std::size_t size) {
  if (receiving_large()) {
    large_filled_ += size;
  } else {
    end_ += size;
  }
}

void FrameReader::feed(ByteView bytes) {
  while (!bytes.empty()) {
    const auto area = read_area();
    const std::size_t size = std::min(area.size(), bytes.size());
    std::copy_n(bytes.begin(), size, area.begin());
    commit(size);
    bytes = bytes.subspan(size);
  }
}

std::optional<std::size_t> FrameReader::header_length(std::size_t& header_bytes) const {
  const std::size_t available = end_ - begin_;
  const std::uint8_t* at = buffer_.get() + begin_;
  if (framing_ == Framing::Abridged) {
    if (available < 1) return std::nullopt;
    const std::uint8_t first = at[0] & 0x7f;
    if (first < 0x7f) {
      header_bytes = 1;
      return std::size_t{first} * 4;
    }
    if (available < 4) return std::nullopt;
    header_bytes = 4;
    return (std::size_t{at[1]} | std::size_t{at[2]} << 8 | std::size_t{at[3]} << 16) * 4;
  }
  if (available < 4) return std::nullopt;
  header_bytes = 4;
  return std::size_t{get_u32_le(at) & kLengthMask};
}

std::optional<Frame> FrameReader::next() {
  if (!large_.empty()) {
    if (receiving_large()) return std::nullopt;
    large_filled_ = 0;
    return Frame{Packet{std::exchange(large_, PacketBytes())}};
  }
  std::size_t header_bytes = 0;
  const std::optional<std::size_t> length = header_length(header_bytes);
  if (!length) return std::nullopt;
  if (*length > max_frame_bytes_) {
    throw Error("Telegram sent a frame of " + std::to_string(*length) + " bytes, more than the " +
                std::to_string(max_frame_bytes_) + " allowed");
  }
  if (*length < 4) throw Error("Telegram sent a frame shorter than 4 bytes");

  const std::uint8_t* begin = buffer_.get() + begin_ + header_bytes;
  const std::size_t buffered = end_ - begin_ - header_bytes;
  if (buffered < *length) {
    // A frame that one more read into the buffer could not complete gets a buffer of
    // its own, and the rest of it is read straight there.
    if (*length > read_bytes_) {
      large_.resize(*length);
      std::copy_n(begin, buffered, large_.begin());
      large_filled_ = buffered;
      begin_ = end_;
    }
    return std::nullopt;
  }
  begin_ += header_bytes + *length;
  // A status code is 4 bytes; padded framing may add up to 15 random bytes to it.
  // No MTProto message is that short (a plain one has a 20-byte header).
  const std::size_t max_status_frame = framing_ == Framing::PaddedIntermediate ? 4 + 15 : 4;
  if (*length <= max_status_frame) {
    const auto code = static_cast<std::int32_t>(get_u32_le(begin));
    if (code < 0) return Frame{TransportError{code}};
  }
  return Frame{Packet{PacketBytes(begin, begin + *length)}};
}

}  // namespace mtproto::transport
