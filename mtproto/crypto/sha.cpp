#include "mtproto/crypto/sha.h"

#include "mtproto/crypto/openssl_error.h"

namespace mtproto::crypto {

namespace {

// Fetched once: passing EVP_sha256() makes OpenSSL 3 look the algorithm up again
// on every initialisation, which costs more than hashing a short message.
const EVP_MD* fetched_sha1() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  if (md == nullptr) throw_openssl_error("SHA-1 is not available");
  return md;
}

const EVP_MD* fetched_sha256() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (md == nullptr) throw_openssl_error("SHA-256 is not available");
  return md;
}

detail::DigestContext start(const EVP_MD* md) {
  detail::DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex2(context.get(), md, nullptr) != 1) {
    throw_openssl_error("Cannot start a hash");
  }
  return context;
}

void feed(EVP_MD_CTX* context, ByteView data) {
  if (EVP_DigestUpdate(context, data.data(), data.size()) != 1) {
    throw_openssl_error("Cannot hash data");
  }
}

template <typename Digest>
Digest end(EVP_MD_CTX* context) {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
    throw_openssl_error("Cannot finish a hash");
  }
  return digest;
}

template <typename Digest>
Digest hash_parts(const EVP_MD* md, std::initializer_list<ByteView> parts) {
  auto context = start(md);
  for (ByteView part : parts) feed(context.get(), part);
  return end<Digest>(context.get());
}

}  // namespace

Sha1Digest sha1(ByteView data) { return hash_parts<Sha1Digest>(fetched_sha1(), {data}); }
Sha1Digest sha1(std::initializer_list<ByteView> parts) {
  return hash_parts<Sha1Digest>(fetched_sha1(), parts);
}
Sha256Digest sha256(ByteView data) { return hash_parts<Sha256Digest>(fetched_sha256(), {data}); }
Sha256Digest sha256(std::initializer_list<ByteView> parts) {
  return hash_parts<Sha256Digest>(fetched_sha256(), parts);
}

Sha1::Sha1() : context_(start(fetched_sha1())) {}
Sha1& Sha1::update(ByteView data) {
  feed(context_.get(), data);
  return *this;
}
Sha1Digest Sha1::finish() { return end<Sha1Digest>(context_.get()); }

Sha256::Sha256() : context_(start(fetched_sha256())) {}
Sha256& Sha256::update(ByteView data) {
  feed(context_.get(), data);
  return *this;
}
Sha256Digest Sha256::finish() { return end<Sha256Digest>(context_.get()); }

}  // namespace mtproto::crypto
