// Portable AES-IGE: the chaining is ours, each block goes through OpenSSL's
// AES-256-ECB. IGE chains both ways, so blocks cannot be batched; one EVP call
// per block is what this path costs.
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/openssl_error.h"
#include "mtproto/crypto/secure_bytes.h"

namespace mtproto::crypto::detail {

namespace {

using Block = std::array<std::uint8_t, 16>;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const EVP_CIPHER* fetched_aes_256_ecb() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
  if (cipher == nullptr) throw_openssl_error("AES-256-ECB is not available");
  return cipher;
}

CipherContext ecb_context(AesKey key, bool encrypt) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_CipherInit_ex2(context.get(), fetched_aes_256_ecb(), key.data(), nullptr, encrypt ? 1 : 0,
                         nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    throw_openssl_error("Cannot set up AES");
  }
  return context;
}

// EVP_Cipher goes straight to the provider's cipher routine; EVP_CipherUpdate's
// buffering logic would cost more than the block itself.
void ecb_block(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out) {
  if (EVP_Cipher(context, out, in, 16) != 16) throw_openssl_error("AES block operation failed");
}

void xor_into(std::uint8_t* target, const std::uint8_t* source) {
  for (int i = 0; i < 16; ++i) target[i] ^= source[i];
}

}  // namespace

// c_i = E(p_i ^ c_{i-1}) ^ p_{i-1}
void aes_ige_encrypt_evp(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  auto context = ecb_context(key, true);
  SecretArray<16> previous_plain;
  Block previous_cipher;
  std::memcpy(previous_cipher.data(), iv.data(), 16);
  std::memcpy(previous_plain.data(), iv.data() + 16, 16);
  SecretArray<16> plain;
  Block block;
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    std::uint8_t* chunk = data.data() + offset;
    std::memcpy(plain.data(), chunk, 16);
    xor_into(chunk, previous_cipher.data());
    ecb_block(context.get(), chunk, block.data());
    xor_into(block.data(), previous_plain.data());
    std::memcpy(chunk, block.data(), 16);
    previous_cipher = block;
    previous_plain = plain;
  }
}

// p_i = D(c_i ^ p_{i-1}) ^ c_{i-1}
void aes_ige_decrypt_evp(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  auto context = ecb_context(key, false);
  Block previous_cipher;
  SecretArray<16> previous_plain;
  std::memcpy(previous_cipher.data(), iv.data(), 16);
  std::memcpy(previous_plain.data(), iv.data() + 16, 16);
  Block cipher;
  SecretArray<16> block;
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    std::uint8_t* chunk = data.data() + offset;
    std::memcpy(cipher.data(), chunk, 16);
    xor_into(chunk, previous_plain.data());
    ecb_block(context.get(), chunk, block.data());
    xor_into(block.data(), previous_cipher.data());
    std::memcpy(chunk, block.data(), 16);
    previous_cipher = cipher;
    previous_plain = block;
  }
}

}  // namespace mtproto::crypto::detail
