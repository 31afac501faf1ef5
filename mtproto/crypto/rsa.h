#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mtproto/bytes.h"

namespace mtproto::crypto {

// A server's RSA public key as the key exchange uses it.
struct RsaPublicKey {
  Bytes modulus;   // n, big-endian, 256 bytes
  Bytes exponent;  // e, big-endian
  // 64 lower-order bits of SHA1 of the bare TL `rsa_public_key n:string e:string`,
  // as the little-endian `long` that resPQ lists.
  std::int64_t fingerprint = 0;
};

// The fingerprint of (n, e) as defined above.
std::int64_t rsa_key_fingerprint(ByteView modulus, ByteView exponent);

// A key from its numbers; throws mtproto::Error unless n has 2048 bits (RSA_PAD
// encrypts exactly 256 bytes).
RsaPublicKey make_rsa_public_key(ByteView modulus, ByteView exponent);

// A key from PEM text, either "RSA PUBLIC KEY" (PKCS#1) or "PUBLIC KEY" (SPKI).
// Throws mtproto::Error when the text holds no 2048-bit RSA public key.
RsaPublicKey parse_rsa_public_key(std::string_view pem);

// RSA_PAD(data, key) of MTProto 2.0's key exchange: `data` (at most 144 bytes,
// the serialized p_q_inner_data) padded with random bytes to 192, reversed,
// followed by SHA256(temp_key + padded data), AES-256-IGE encrypted under a
// random temp_key with a zero IV, prefixed with temp_key XOR SHA256(ciphertext),
// and raised to e mod n; drawn again while that number is not below n.
// Returns 256 bytes. Throws mtproto::Error for data longer than 144 bytes.
Bytes rsa_pad_encrypt(ByteView data, const RsaPublicKey& key);

// The server keys a client trusts. The program trusts Telegram's production keys
// only; tests add the fake data center's key through `add`.
class RsaKeyRing {
 public:
  RsaKeyRing() = default;
  // Telegram's production public keys, embedded in the library.
  static RsaKeyRing telegram();

  void add(RsaPublicKey key);
  // The first of the server's fingerprints (in the server's order) that names a
  // key of this ring, or nullptr when none does.
  const RsaPublicKey* find(std::span<const std::int64_t> server_fingerprints) const;
  std::span<const RsaPublicKey> keys() const { return keys_; }

 private:
  std::vector<RsaPublicKey> keys_;
};

}  // namespace mtproto::crypto
