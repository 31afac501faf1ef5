#include "mtproto/session/envelope.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/random.h"
#include "mtproto/error.h"
#include "mtproto/session/little_endian.h"

namespace mtproto::session {

namespace {

using detail::append_i32;
using detail::append_i64;
using detail::load_i32;
using detail::load_i64;

constexpr std::size_t kPlainHeaderBytes = 20;  // auth_key_id, msg_id, length
constexpr std::size_t kOuterHeaderBytes = 24;  // auth_key_id, msg_key
constexpr std::size_t kInnerHeaderBytes = 32;  // salt, session_id, msg_id, seqno, length
constexpr std::size_t kMaxTrailingBytes = 15;  // left by padded intermediate framing
constexpr std::size_t kMinPadding = 12;
constexpr std::size_t kMaxPadding = 1024;

// Padding that brings the plaintext to whole AES blocks with at least 12 random bytes,
// plus up to three more random blocks so equal requests do not show equal lengths.
std::size_t padding_for(std::size_t unpadded) {
  std::size_t padding = kMinPadding + (16 - (unpadded + kMinPadding) % 16) % 16;
  std::uint8_t extra = 0;
  crypto::random_bytes(std::span(&extra, 1));
  return padding + 16 * (extra % 4);
}

}  // namespace

Bytes pack_plain_message(std::int64_t msg_id, ByteView body) {
  Bytes packet;
  packet.reserve(kPlainHeaderBytes + body.size());
  append_i64(packet, 0);
  append_i64(packet, msg_id);
  append_i32(packet, static_cast<std::int32_t>(body.size()));
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

PlainMessage unpack_plain_message(ByteView packet) {
  if (packet.size() < kPlainHeaderBytes) throw Error("Plain message is too short");
  if (load_i64(packet.data()) != 0) throw Error("Plain message carries an authorization key ID");
  const std::int32_t length = load_i32(packet.data() + 16);
  const std::size_t available = packet.size() - kPlainHeaderBytes;
  if (length < 0 || static_cast<std::size_t>(length) > available ||
      available - static_cast<std::size_t>(length) > kMaxTrailingBytes) {
    throw Error("Plain message length does not match its packet");
  }
  PlainMessage message;
  message.msg_id = load_i64(packet.data() + 8);
  const auto body = packet.subspan(kPlainHeaderBytes, static_cast<std::size_t>(length));
  message.body.assign(body.begin(), body.end());
  return message;
}

Bytes encrypt_message(const crypto::AuthKey& auth_key, const MessageHeader& header, ByteView body,
                      crypto::Direction direction) {
  const std::size_t unpadded = kInnerHeaderBytes + body.size();
  const std::size_t padding = padding_for(unpadded);
  Bytes packet;
  packet.reserve(kOuterHeaderBytes + unpadded + padding);
  append_i64(packet, auth_key.id());
  packet.resize(kOuterHeaderBytes);  // msg_key, filled in below
  append_i64(packet, header.salt);
  append_i64(packet, header.session_id);
  append_i64(packet, header.msg_id);
  append_i32(packet, header.seqno);
  append_i32(packet, static_cast<std::int32_t>(body.size()));
  packet.insert(packet.end(), body.begin(), body.end());
  packet.resize(packet.size() + padding);
  crypto::random_bytes(std::span(packet).last(padding));

  const auto plaintext = std::span(packet).subspan(kOuterHeaderBytes);
  const crypto::MsgKey msg_key = crypto::compute_msg_key(auth_key, plaintext, direction);
  std::copy(msg_key.begin(), msg_key.end(), packet.begin() + 8);
  crypto::aes_ige_encrypt(plaintext,
                          crypto::derive_message_aes_key_iv(auth_key, msg_key, direction));
  return packet;
}

DecryptedMessage decrypt_message(const crypto::AuthKey& auth_key, std::span<std::uint8_t> packet,
                                 crypto::Direction direction) {
  if (packet.size() < kOuterHeaderBytes + kInnerHeaderBytes + kMinPadding) {
    throw Error("Encrypted message is too short");
  }
  if (load_i64(packet.data()) != auth_key.id()) {
    throw Error("Encrypted message was made with another authorization key");
  }
  crypto::MsgKey msg_key;
  std::copy_n(packet.begin() + 8, msg_key.size(), msg_key.begin());
  const std::size_t encrypted_size = (packet.size() - kOuterHeaderBytes) / 16 * 16;
  const auto plaintext = packet.subspan(kOuterHeaderBytes, encrypted_size);
  const crypto::MsgKey expected =
      crypto::decrypt_message_data(auth_key, msg_key, plaintext, direction);
  if (CRYPTO_memcmp(expected.data(), msg_key.data(), msg_key.size()) != 0) {
    throw Error("Encrypted message failed its integrity check");
  }
  const std::int32_t length = load_i32(plaintext.data() + 28);
  const std::size_t room = plaintext.size() - kInnerHeaderBytes;
  if (length < 0 || length % 4 != 0 || static_cast<std::size_t>(length) > room ||
      room - static_cast<std::size_t>(length) < kMinPadding ||
      room - static_cast<std::size_t>(length) > kMaxPadding) {
    throw Error("Encrypted message length does not fit its padding");
  }

  DecryptedMessage message;
  message.header.salt = load_i64(plaintext.data());
  message.header.session_id = load_i64(plaintext.data() + 8);
  message.header.msg_id = load_i64(plaintext.data() + 16);
  message.header.seqno = load_i32(plaintext.data() + 24);
  message.body = plaintext.subspan(kInnerHeaderBytes, static_cast<std::size_t>(length));
  return message;
}

}  // namespace mtproto::session
