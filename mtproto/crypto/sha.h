#pragma once

#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "mtproto/bytes.h"

namespace mtproto::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// One-shot hashes; the list forms hash the concatenation of the parts, which is
// how MTProto writes most of its hashes (SHA256(msg_key + substr(auth_key, x, 36))).
Sha1Digest sha1(ByteView data);
Sha1Digest sha1(std::initializer_list<ByteView> parts);
Sha256Digest sha256(ByteView data);
Sha256Digest sha256(std::initializer_list<ByteView> parts);

// Incremental SHA-1, for data that arrives in pieces.
class Sha1 {
 public:
  Sha1();
  // Wipes the state, which may hold secret input.
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;
  Sha1& update(ByteView data);
  // Ends the hash; the object must not be used afterwards.
  Sha1Digest finish();

 private:
  SHA_CTX context_;
};

// Incremental SHA-256, for data that arrives in pieces (msg_key over a message
// assembled from parts).
class Sha256 {
 public:
  Sha256();
  // Wipes the state, which may hold secret input.
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256& update(ByteView data);
  // Ends the hash; the object must not be used afterwards.
  Sha256Digest finish();

 private:
  SHA256_CTX context_;
};

}  // namespace mtproto::crypto
