#pragma once

#include "mtproto/bytes.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/message_key.h"
#include "mtproto/crypto/secure_bytes.h"

// MTProto 2.0 encrypted messages: auth_key_id (8 bytes) + msg_key (16) +
// AES-256-IGE ciphertext. What goes inside (salt, session, header, the 12 to
// 1024 padding bytes) is the session's business; these functions only protect it.
namespace mtproto::crypto {

// Encrypts `padded_plaintext` (a whole number of 16-byte blocks, padding
// included) for sending in `direction`. Throws mtproto::Error on a partial block.
Bytes encrypt_message(const AuthKey& auth_key, ByteView padded_plaintext, Direction direction);

// Decrypts a received message and checks it: the key identifier must be this
// key's, and msg_key must equal the one computed over the decrypted plaintext
// (compared in constant time). Returns the plaintext, padding included. Any
// failed check is an mtproto::Error, and the message must then be discarded.
SecureBytes decrypt_message(const AuthKey& auth_key, ByteView message, Direction direction);

}  // namespace mtproto::crypto
