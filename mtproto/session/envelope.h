#pragma once

#include <cstdint>
#include <span>

#include "mtproto/bytes.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/message_key.h"

// The two outer forms of an MTProto packet: the plain one of the key exchange and the
// MTProto 2.0 encrypted one of a session. Both accept up to 15 trailing bytes after the
// message, which padded intermediate framing leaves in the packet.
namespace mtproto::session {

// auth_key_id 0, msg_id, message_data_length, message_data.
Bytes pack_plain_message(std::int64_t msg_id, ByteView body);

struct PlainMessage {
  std::int64_t msg_id = 0;
  Bytes body;
};

// Throws mtproto::Error when the packet is not a plain message or its length is wrong.
PlainMessage unpack_plain_message(ByteView packet);

// The fields that precede the body inside the encrypted part.
struct MessageHeader {
  std::int64_t salt = 0;
  std::int64_t session_id = 0;
  std::int64_t msg_id = 0;
  std::int32_t seqno = 0;
};

// The body is a view into the packet that was decrypted in place.
struct DecryptedMessage {
  MessageHeader header;
  ByteView body;
};

// auth_key_id, msg_key and the AES-256-IGE encrypted header, body and 12..1024 random
// padding bytes. `direction` is ClientToServer for the client; the other direction
// serves a peer that plays the server (tests).
Bytes encrypt_message(const crypto::AuthKey& auth_key, const MessageHeader& header, ByteView body,
                      crypto::Direction direction);

// Undoes encrypt_message in place, after which `packet` holds the plaintext: checks that
// the packet names this key, that msg_key matches the decrypted data, and that the body
// length leaves 12..1024 padding bytes. Every failed check throws mtproto::Error: such a
// packet was not made with this key.
DecryptedMessage decrypt_message(const crypto::AuthKey& auth_key, std::span<std::uint8_t> packet,
                                 crypto::Direction direction);

}  // namespace mtproto::session
