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

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
bool use_aes_ni() {
  static const bool available = detail::cpu_has_aes_ni();
  return available;
}

using XorBlocks = void (*)(std::span<const std::uint8_t, 240>, std::span<std::uint8_t, 16>,
                           std::span<std::uint8_t>);

// The widest AES instructions the CPU has.
XorBlocks xor_blocks() {
  static const XorBlocks chosen =
      detail::cpu_has_vaes() ? detail::aes_ctr_xor_blocks_vaes : detail::aes_ctr_xor_blocks_aes_ni;
  return chosen;
}
#endif

}  // namespace

AesCtr::AesCtr(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv) {
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  if (use_aes_ni()) {
    detail::aes256_expand_key_aes_ni(key, round_keys_.span());
    std::copy(iv.begin(), iv.end(), counter_.data());
    return;
  }
#endif
  context_.reset(EVP_CIPHER_CTX_new());
  if (!context_ || EVP_EncryptInit_ex2(context_.get(), fetched_aes_256_ctr(), key.data(), iv.data(),
                                       nullptr) != 1) {
    throw_openssl_error("Cannot set up AES-CTR");
  }
}

void AesCtr::apply(std::span<std::uint8_t> data) {
  if (context_) {
    while (!data.empty()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX / 2));
      int written = 0;
      if (EVP_EncryptUpdate(context_.get(), data.data(), &written, data.data(), chunk) != 1 ||
          written != chunk) {
        throw_openssl_error("AES-CTR failed");
      }
      data = data.subspan(static_cast<std::size_t>(chunk));
    }
    return;
  }
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  // The rest of the block the previous call stopped in.
  const std::size_t left = std::min(data.size(), stream_.size() - stream_used_);
  for (std::size_t i = 0; i < left; ++i) data[i] ^= stream_[stream_used_ + i];
  stream_used_ += left;
  data = data.subspan(left);
  // Whole blocks in place, then a block of key stream for the tail.
  const std::size_t whole = data.size() / 16 * 16;
  xor_blocks()(round_keys_.span(), counter_.span(), data.first(whole));
  data = data.subspan(whole);
  if (!data.empty()) {
    std::fill_n(stream_.data(), stream_.size(), 0);
    detail::aes_ctr_xor_blocks_aes_ni(round_keys_.span(), counter_.span(), stream_.span());
    for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= stream_[i];
    stream_used_ = data.size();
  }
#endif
}

}  // namespace mtproto::crypto
