#pragma once

#include <cstdint>
#include <string>

#include "mtproto/bytes.h"
#include "mtproto/tl/api/Peer.h"
#include "support/hex.h"
#include "support/tl_builders.h"

namespace mtproto::tl::testing {

using test_support::peer_user;

// Lower-case hexadecimal of `data`.
inline std::string hex(ByteView data) { return test_support::to_hex(data); }

inline Bytes unhex(const std::string& text) { return test_support::from_hex(text); }

// `length` bytes counting up from `start` in steps of 7: recognisable filler, the same
// pattern as the Node fixtures use.
inline Bytes pattern(std::size_t length, unsigned start) {
  Bytes data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(start + i * 7);
  return data;
}

}  // namespace mtproto::tl::testing
