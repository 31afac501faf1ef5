#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/transport/obfuscation.h"

namespace mtproto::transport::testing_support {

using Header = std::array<std::uint8_t, Obfuscation::kHeaderSize>;

// The server's side of the header, written from the protocol description: it
// decrypts with the forward keys and encrypts its answers with the reversed ones.
struct ServerSide {
  explicit ServerSide(const Header& header)
      : incoming(key(header, false), iv(header, false)),
        outgoing(key(header, true), iv(header, true)) {
    decrypted_header = header;
    incoming.apply(decrypted_header);
  }

  static std::array<std::uint8_t, 48> material(const Header& header, bool reversed) {
    std::array<std::uint8_t, 48> bytes;
    std::copy(header.begin() + 8, header.begin() + 56, bytes.begin());
    if (reversed) std::reverse(bytes.begin(), bytes.end());
    return bytes;
  }
  static std::array<std::uint8_t, 32> key(const Header& header, bool reversed) {
    const auto bytes = material(header, reversed);
    std::array<std::uint8_t, 32> out;
    std::copy(bytes.begin(), bytes.begin() + 32, out.begin());
    return out;
  }
  static std::array<std::uint8_t, 16> iv(const Header& header, bool reversed) {
    const auto bytes = material(header, reversed);
    std::array<std::uint8_t, 16> out;
    std::copy(bytes.begin() + 32, bytes.end(), out.begin());
    return out;
  }

  crypto::AesCtr incoming;
  crypto::AesCtr outgoing;
  Header decrypted_header;
};

}  // namespace mtproto::transport::testing_support
