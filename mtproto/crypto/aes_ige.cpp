#include "mtproto/crypto/aes_ige.h"

#include <string>

#include "mtproto/error.h"

namespace mtproto::crypto {

namespace {

void require_whole_blocks(std::span<std::uint8_t> data) {
  if (data.size() % 16 != 0) {
    throw Error("AES-IGE data of " + std::to_string(data.size()) +
                " bytes is not a whole number of 16-byte blocks");
  }
}

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
bool use_aes_ni() {
  static const bool available = detail::cpu_has_aes_ni();
  return available;
}
#endif

}  // namespace

void aes_ige_encrypt(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  require_whole_blocks(data);
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  if (use_aes_ni()) return detail::aes_ige_encrypt_aes_ni(data, key, iv);
#endif
  detail::aes_ige_encrypt_evp(data, key, iv);
}

void aes_ige_decrypt(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  require_whole_blocks(data);
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  if (use_aes_ni()) return detail::aes_ige_decrypt_aes_ni(data, key, iv);
#endif
  detail::aes_ige_decrypt_evp(data, key, iv);
}

}  // namespace mtproto::crypto
