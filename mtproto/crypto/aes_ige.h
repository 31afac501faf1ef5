#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "mtproto/crypto/secure_bytes.h"

// AES-NI is used on x86 when the CPU has it (checked at run time); elsewhere,
// for example on arm64, the portable OpenSSL path serves.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MTPROTO_CRYPTO_HAVE_AES_NI 1
#endif

namespace mtproto::crypto {

using AesKey = std::span<const std::uint8_t, 32>;
// MTProto's IGE IV: the "previous ciphertext" block followed by the "previous
// plaintext" block, 16 bytes each.
using AesIgeIv = std::span<const std::uint8_t, 32>;

// The key and IV of one AES-256-IGE operation; wiped when dropped.
struct AesKeyIv {
  SecretArray<32> key;
  SecretArray<32> iv;
};

// AES-256-IGE in place. `data` must be a whole number of 16-byte blocks; a
// length that is not is an mtproto::Error (it may come from the network).
void aes_ige_encrypt(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);
void aes_ige_decrypt(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);
inline void aes_ige_encrypt(std::span<std::uint8_t> data, const AesKeyIv& key_iv) {
  aes_ige_encrypt(data, key_iv.key.span(), key_iv.iv.span());
}
inline void aes_ige_decrypt(std::span<std::uint8_t> data, const AesKeyIv& key_iv) {
  aes_ige_decrypt(data, key_iv.key.span(), key_iv.iv.span());
}

namespace detail {

// The implementations behind the two functions above; they expect whole blocks.
// Exposed so tests and the benchmark can hold each one against the other.
void aes_ige_encrypt_evp(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);
void aes_ige_decrypt_evp(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
bool cpu_has_aes_ni();
void aes_ige_encrypt_aes_ni(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);
void aes_ige_decrypt_aes_ni(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv);

// Whether the CPU also has the SHA instructions that aes_ige_decrypt_sha256_x86 needs.
bool cpu_has_aes_ni_and_sha();
// AES-256-IGE decryption of `data` (whole blocks) in place, and the SHA-256 of `prefix`
// followed by the decrypted data, in one pass. IGE decryption waits on each block's
// rounds, which leaves the CPU room to hash the blocks already decrypted meanwhile, so
// the hash comes almost free and the data is read once.
std::array<std::uint8_t, 32> aes_ige_decrypt_sha256_x86(std::span<std::uint8_t> data, AesKey key,
                                                        AesIgeIv iv,
                                                        std::span<const std::uint8_t, 32> prefix);
#endif

}  // namespace detail

}  // namespace mtproto::crypto
