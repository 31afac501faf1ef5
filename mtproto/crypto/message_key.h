#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "mtproto/bytes.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"

namespace mtproto::crypto {

// Which way a message travels; selects x = 0 (client to server) or x = 8
// (server to client) in the MTProto 2.0 key derivation.
enum class Direction { ClientToServer, ServerToClient };

using MsgKey = std::array<std::uint8_t, 16>;

// msg_key = substr(SHA256(substr(auth_key, 88 + x, 32) + plaintext + padding), 8, 16).
// `padded_plaintext` is the whole plaintext, padding included.
MsgKey compute_msg_key(const AuthKey& auth_key, ByteView padded_plaintext, Direction direction);

// The AES-256-IGE key and IV of one message from auth_key and msg_key:
//   sha256_a = SHA256(msg_key + substr(auth_key, x, 36))
//   sha256_b = SHA256(substr(auth_key, 40 + x, 36) + msg_key)
//   aes_key = substr(a, 0, 8) + substr(b, 8, 16) + substr(a, 24, 8)
//   aes_iv  = substr(b, 0, 8) + substr(a, 8, 16) + substr(b, 24, 8)
AesKeyIv derive_message_aes_key_iv(const AuthKey& auth_key, const MsgKey& msg_key,
                                   Direction direction);

// Decrypts a message's encrypted part in place with the key and IV that `msg_key`
// gives, and returns the msg_key that the decrypted data hashes to, which the caller
// compares with `msg_key`. Where the CPU allows, decryption and hash are one pass.
MsgKey decrypt_message_data(const AuthKey& auth_key, const MsgKey& msg_key,
                            std::span<std::uint8_t> encrypted, Direction direction);

}  // namespace mtproto::crypto
