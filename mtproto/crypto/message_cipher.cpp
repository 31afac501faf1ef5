#include "mtproto/crypto/message_cipher.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <string>

#include "mtproto/error.h"

namespace mtproto::crypto {

namespace {

constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kHeaderSize = kKeyIdSize + 16;

}  // namespace

Bytes encrypt_message(const AuthKey& auth_key, ByteView padded_plaintext, Direction direction) {
  if (padded_plaintext.empty() || padded_plaintext.size() % 16 != 0) {
    throw Error("A message to encrypt of " + std::to_string(padded_plaintext.size()) +
                " bytes is not a whole number of 16-byte blocks");
  }
  const MsgKey msg_key = compute_msg_key(auth_key, padded_plaintext, direction);
  const AesKeyIv key_iv = derive_message_aes_key_iv(auth_key, msg_key, direction);
  Bytes out(kHeaderSize + padded_plaintext.size());
  const auto id = static_cast<std::uint64_t>(auth_key.id());
  for (std::size_t i = 0; i < kKeyIdSize; ++i) out[i] = static_cast<std::uint8_t>(id >> (8 * i));
  std::copy(msg_key.begin(), msg_key.end(), out.begin() + kKeyIdSize);
  std::copy(padded_plaintext.begin(), padded_plaintext.end(), out.begin() + kHeaderSize);
  aes_ige_encrypt(std::span<std::uint8_t>(out).subspan(kHeaderSize), key_iv);
  return out;
}

SecureBytes decrypt_message(const AuthKey& auth_key, ByteView message, Direction direction) {
  if (message.size() < kHeaderSize + 16 || (message.size() - kHeaderSize) % 16 != 0) {
    throw Error("Encrypted message of " + std::to_string(message.size()) +
                " bytes has an impossible length");
  }
  if (load_int64_le(message.data()) != auth_key.id()) {
    throw Error("Encrypted message is for another authorization key");
  }
  MsgKey msg_key;
  std::copy_n(message.begin() + kKeyIdSize, msg_key.size(), msg_key.begin());
  const AesKeyIv key_iv = derive_message_aes_key_iv(auth_key, msg_key, direction);
  SecureBytes plaintext(message.begin() + kHeaderSize, message.end());
  aes_ige_decrypt(plaintext, key_iv);
  const MsgKey expected = compute_msg_key(auth_key, plaintext, direction);
  if (CRYPTO_memcmp(expected.data(), msg_key.data(), msg_key.size()) != 0) {
    throw Error("Encrypted message failed its msg_key check");
  }
  return plaintext;
}

}  // namespace mtproto::crypto
