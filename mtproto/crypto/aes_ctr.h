#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/secure_bytes.h"

namespace mtproto::crypto {

// AES-256-CTR as a running key stream, for the obfuscated transport: each
// direction of a connection keeps one instance, and successive calls continue
// the stream where the previous one stopped (also mid-block). The counter is the
// whole 16-byte IV as one big-endian number.
class AesCtr {
 public:
  AesCtr(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv);
  AesCtr(AesCtr&&) noexcept = default;
  AesCtr& operator=(AesCtr&&) noexcept = default;

  // XORs the next `data.size()` bytes of the key stream into `data`; the same
  // call encrypts and decrypts.
  void apply(std::span<std::uint8_t> data);

 private:
  struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
  };
  // Without AES-NI, OpenSSL's cipher runs the stream.
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context_;
  // With AES-NI (no OpenSSL set-up, which costs a short-lived command milliseconds):
  // the round keys, the counter of the next block, and the key stream block a call
  // stopped in, of which stream_used_ bytes are spent.
  SecretArray<240> round_keys_;
  SecretArray<16> counter_;
  SecretArray<16> stream_;
  std::size_t stream_used_ = 16;
};

namespace detail {

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
// The 15 round keys of AES-256 encryption.
void aes256_expand_key_aes_ni(std::span<const std::uint8_t, 32> key,
                              std::span<std::uint8_t, 240> round_keys);
// XORs the key stream into the whole 16-byte blocks of `data`, starting at `counter`,
// which is left at the block after the last.
void aes_ctr_xor_blocks_aes_ni(std::span<const std::uint8_t, 240> round_keys,
                               std::span<std::uint8_t, 16> counter, std::span<std::uint8_t> data);
// Whether the CPU has the vector AES instructions (and AVX2) that the next function needs.
bool cpu_has_vaes();
// As aes_ctr_xor_blocks_aes_ni, two blocks per instruction.
void aes_ctr_xor_blocks_vaes(std::span<const std::uint8_t, 240> round_keys,
                             std::span<std::uint8_t, 16> counter, std::span<std::uint8_t> data);
#endif

}  // namespace detail

}  // namespace mtproto::crypto
