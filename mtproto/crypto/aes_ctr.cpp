#include "mtproto/crypto/aes_ctr.h"

#include <algorithm>
#include <climits>

#include "mtproto/crypto/openssl_error.h"

namespace mtproto::crypto {

namespace {

const EVP_CIPHER* fetched_aes_256_ctr() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
  if (cipher == nullptr) throw_openssl_error("AES-256-CTR is not available");
  return cipher;
}

}  // namespace

AesCtr::AesCtr(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv)
    : context_(EVP_CIPHER_CTX_new()) {
  if (!context_ || EVP_EncryptInit_ex2(context_.get(), fetched_aes_256_ctr(), key.data(), iv.data(),
                                       nullptr) != 1) {
    throw_openssl_error("Cannot set up AES-CTR");
  }
}

void AesCtr::apply(std::span<std::uint8_t> data) {
  while (!data.empty()) {
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX / 2));
    int written = 0;
    if (EVP_EncryptUpdate(context_.get(), data.data(), &written, data.data(), chunk) != 1 ||
        written != chunk) {
      throw_openssl_error("AES-CTR failed");
    }
    data = data.subspan(static_cast<std::size_t>(chunk));
  }
}

}  // namespace mtproto::crypto
