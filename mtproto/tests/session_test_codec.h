#pragma once

// The server's side of the MTProto 2.0 envelope, written apart from the library's own
// envelope code so that tests can check one against the other and craft broken packets.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "mtproto/bytes.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/message_key.h"
#include "mtproto/crypto/random.h"

namespace mtproto::session::testing {

inline void put_le(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint64_t get_le(const std::uint8_t* data, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[i];
  return value;
}

struct TestMessage {
  std::int64_t salt = 0;
  std::int64_t session_id = 0;
  std::int64_t msg_id = 0;
  std::int32_t seqno = 0;
  Bytes body;
};

// Knobs for making packets a correct peer would never send.
struct Crafting {
  std::optional<std::int32_t> declared_length;  // message_data_length other than the body's
  std::size_t padding = 12;                     // rounded up to whole blocks
};

inline Bytes seal(const crypto::AuthKey& key, const TestMessage& message,
                  crypto::Direction direction, const Crafting& crafting = {}) {
  Bytes plain;
  put_le(plain, static_cast<std::uint64_t>(message.salt), 8);
  put_le(plain, static_cast<std::uint64_t>(message.session_id), 8);
  put_le(plain, static_cast<std::uint64_t>(message.msg_id), 8);
  put_le(plain, static_cast<std::uint32_t>(message.seqno), 4);
  put_le(plain,
         static_cast<std::uint32_t>(
             crafting.declared_length.value_or(static_cast<std::int32_t>(message.body.size()))),
         4);
  plain.insert(plain.end(), message.body.begin(), message.body.end());
  std::size_t padding = crafting.padding;
  while ((plain.size() + padding) % 16 != 0) ++padding;
  const Bytes random = crypto::random_bytes(padding);
  plain.insert(plain.end(), random.begin(), random.end());

  const crypto::MsgKey msg_key = crypto::compute_msg_key(key, plain, direction);
  crypto::aes_ige_encrypt(plain, crypto::derive_message_aes_key_iv(key, msg_key, direction));
  Bytes packet;
  put_le(packet, static_cast<std::uint64_t>(key.id()), 8);
  packet.insert(packet.end(), msg_key.begin(), msg_key.end());
  packet.insert(packet.end(), plain.begin(), plain.end());
  return packet;
}

// Opens a packet without any check but the layout; returns the padding length too.
struct Opened {
  TestMessage message;
  std::size_t padding = 0;
  bool msg_key_matches = false;
};

inline Opened open(const crypto::AuthKey& key, ByteView packet, crypto::Direction direction) {
  crypto::MsgKey msg_key;
  std::copy_n(packet.begin() + 8, 16, msg_key.begin());
  Bytes plain(packet.begin() + 24, packet.end());
  crypto::aes_ige_decrypt(plain, crypto::derive_message_aes_key_iv(key, msg_key, direction));
  Opened opened;
  opened.msg_key_matches = crypto::compute_msg_key(key, plain, direction) == msg_key;
  opened.message.salt = static_cast<std::int64_t>(get_le(plain.data(), 8));
  opened.message.session_id = static_cast<std::int64_t>(get_le(plain.data() + 8, 8));
  opened.message.msg_id = static_cast<std::int64_t>(get_le(plain.data() + 16, 8));
  opened.message.seqno = static_cast<std::int32_t>(get_le(plain.data() + 24, 4));
  const auto length = static_cast<std::size_t>(get_le(plain.data() + 28, 4));
  opened.message.body.assign(plain.begin() + 32, plain.begin() + 32 + static_cast<long>(length));
  opened.padding = plain.size() - 32 - length;
  return opened;
}

inline crypto::AuthKey random_auth_key() { return crypto::AuthKey(crypto::random_bytes(256)); }

}  // namespace mtproto::session::testing
