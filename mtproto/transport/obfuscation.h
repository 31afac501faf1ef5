#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "mtproto/bytes.h"
#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/transport/framing.h"

namespace mtproto::transport {

// The obfuscated form of the TCP transports, as official clients connect: a
// 64-byte random header carries the framing tag and the DC number under
// AES-256-CTR, and every later byte in both directions runs through the same
// two key streams, so the connection has no fixed bytes a middlebox could match.
class Obfuscation {
 public:
  using RandomFill = std::function<void(std::span<std::uint8_t>)>;

  static constexpr std::size_t kHeaderSize = 64;

  // Starts a client connection. `header` receives the 64 bytes to send before
  // anything else. `fill_random` draws the header's random bytes (tests pass
  // their own); the default uses the system's secure generator.
  static Obfuscation start_client(Framing framing, std::int16_t dc_id,
                                  std::array<std::uint8_t, kHeaderSize>& header,
                                  const RandomFill& fill_random = {});

  // Outgoing bytes, in place.
  void encrypt(std::span<std::uint8_t> data) { outgoing_.apply(data); }
  // Incoming bytes, in place.
  void decrypt(std::span<std::uint8_t> data) { incoming_.apply(data); }

 private:
  Obfuscation(crypto::AesCtr outgoing, crypto::AesCtr incoming)
      : outgoing_(std::move(outgoing)), incoming_(std::move(incoming)) {}

  crypto::AesCtr outgoing_;
  crypto::AesCtr incoming_;
};

}  // namespace mtproto::transport
