#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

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

namespace detail {
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;
}  // namespace detail

// Incremental SHA-1, for data that arrives in pieces.
class Sha1 {
 public:
  Sha1();
  Sha1& update(ByteView data);
  // Ends the hash; the object must not be used afterwards.
  Sha1Digest finish();

 private:
  detail::DigestContext context_;
};

// Incremental SHA-256, for data that arrives in pieces (msg_key over a message
// assembled from parts).
class Sha256 {
 public:
  Sha256();
  Sha256& update(ByteView data);
  // Ends the hash; the object must not be used afterwards.
  Sha256Digest finish();

 private:
  detail::DigestContext context_;
};

}  // namespace mtproto::crypto
