#pragma once

#include <array>
#include <cstdint>

#include "mtproto/bytes.h"
#include "mtproto/crypto/secure_bytes.h"

namespace mtproto::crypto {

// A 2048-bit MTProto authorization key with its identifiers. Wiped when dropped.
class AuthKey {
 public:
  static constexpr std::size_t kSize = 256;

  // Throws mtproto::Error unless `bytes` holds exactly 256 bytes (a stored key
  // is outside data).
  explicit AuthKey(ByteView bytes);

  ByteView bytes() const { return ByteView(bytes_.data(), kSize); }
  // auth_key_id: the 64 lower-order bits of SHA1(auth_key), i.e. its last 8
  // bytes read as a little-endian integer, as it appears on the wire.
  std::int64_t id() const { return id_; }
  // auth_key_aux_hash: the 64 higher-order bits of SHA1(auth_key) (its first 8 bytes).
  const std::array<std::uint8_t, 8>& aux_hash() const { return aux_hash_; }

 private:
  SecretArray<kSize> bytes_;
  std::int64_t id_ = 0;
  std::array<std::uint8_t, 8> aux_hash_{};
};

// Reads 8 bytes as a little-endian signed 64-bit integer (TL's `long`).
std::int64_t load_int64_le(const std::uint8_t* bytes);

}  // namespace mtproto::crypto
