// OpenSSL's SHA functions without the EVP layer: a process that hashes through EVP
// first spends milliseconds loading the provider and fetching the algorithm, which is
// most of the cost of a short-lived command's first request. These functions reach the
// same code (with the CPU's SHA instructions) directly; OpenSSL 3 marks them
// deprecated in favour of EVP, so that notice is silenced here alone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "mtproto/crypto/sha.h"

#include <openssl/crypto.h>

#include "mtproto/crypto/openssl_error.h"

namespace mtproto::crypto {

Sha1Digest sha1(ByteView data) { return Sha1().update(data).finish(); }
Sha1Digest sha1(std::initializer_list<ByteView> parts) {
  Sha1 hash;
  for (ByteView part : parts) hash.update(part);
  return hash.finish();
}
Sha256Digest sha256(ByteView data) { return Sha256().update(data).finish(); }
Sha256Digest sha256(std::initializer_list<ByteView> parts) {
  Sha256 hash;
  for (ByteView part : parts) hash.update(part);
  return hash.finish();
}

Sha1::Sha1() {
  if (SHA1_Init(&context_) != 1) throw_openssl_error("Cannot start a hash");
}
Sha1::~Sha1() { OPENSSL_cleanse(&context_, sizeof(context_)); }
Sha1& Sha1::update(ByteView data) {
  if (SHA1_Update(&context_, data.data(), data.size()) != 1)
    throw_openssl_error("Cannot hash data");
  return *this;
}
Sha1Digest Sha1::finish() {
  Sha1Digest digest{};
  if (SHA1_Final(digest.data(), &context_) != 1) throw_openssl_error("Cannot finish a hash");
  return digest;
}

Sha256::Sha256() {
  if (SHA256_Init(&context_) != 1) throw_openssl_error("Cannot start a hash");
}
Sha256::~Sha256() { OPENSSL_cleanse(&context_, sizeof(context_)); }
Sha256& Sha256::update(ByteView data) {
  if (SHA256_Update(&context_, data.data(), data.size()) != 1) {
    throw_openssl_error("Cannot hash data");
  }
  return *this;
}
Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  if (SHA256_Final(digest.data(), &context_) != 1) throw_openssl_error("Cannot finish a hash");
  return digest;
}

}  // namespace mtproto::crypto
