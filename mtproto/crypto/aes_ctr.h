#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>

namespace mtproto::crypto {

// AES-256-CTR as a running key stream, for the obfuscated transport: each
// direction of a connection keeps one instance, and successive calls continue
// the stream where the previous one stopped (also mid-block).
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
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context_;
};

}  // namespace mtproto::crypto
