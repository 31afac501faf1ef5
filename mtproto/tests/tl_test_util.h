#pragma once

#include <cstdint>
#include <string>

#include "mtproto/bytes.h"
#include "mtproto/tl/api/Peer.h"

namespace mtproto::tl::testing {

// Lower-case hexadecimal of `data`.
inline std::string hex(ByteView data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * 2);
  for (const std::uint8_t byte : data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

inline Bytes unhex(const std::string& text) {
  Bytes data;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    data.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return data;
}

inline Ptr<Peer> peer_user(std::int64_t id) {
  auto peer = make<peerUser>();
  peer->user_id = id;
  return peer;
}

// `length` bytes counting up from `start` in steps of 7: recognisable filler, the same
// pattern as the Node fixtures use.
inline Bytes pattern(std::size_t length, unsigned start) {
  Bytes data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(start + i * 7);
  return data;
}

}  // namespace mtproto::tl::testing
