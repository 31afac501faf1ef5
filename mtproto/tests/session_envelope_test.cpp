#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mtproto/error.h"
#include "mtproto/session/envelope.h"
#include "session_test_codec.h"

namespace mtproto::session {
namespace {

using crypto::Direction;
using testing::Crafting;
using testing::TestMessage;

TestMessage sample_message(std::size_t body_size) {
  TestMessage message;
  message.salt = 0x1122334455667788;
  message.session_id = -0x0102030405060708;
  message.msg_id = (std::int64_t{1'700'000'000} << 32) | 0x1235;
  message.seqno = 7;
  message.body = crypto::random_bytes(body_size);
  return message;
}

TEST(Envelope, ClientMessageOpensOnTheServerSide) {
  const crypto::AuthKey key = testing::random_auth_key();
  for (std::size_t size : {0u, 4u, 16u, 20u, 1000u}) {
    const TestMessage sent = sample_message(size);
    const MessageHeader header{sent.salt, sent.session_id, sent.msg_id, sent.seqno};
    const Bytes packet = encrypt_message(key, header, sent.body, Direction::ClientToServer);
    EXPECT_EQ(testing::get_le(packet.data(), 8), static_cast<std::uint64_t>(key.id()));
    EXPECT_EQ((packet.size() - 24) % 16, 0u);

    const testing::Opened opened = testing::open(key, packet, Direction::ClientToServer);
    EXPECT_TRUE(opened.msg_key_matches);
    EXPECT_EQ(opened.message.salt, sent.salt);
    EXPECT_EQ(opened.message.session_id, sent.session_id);
    EXPECT_EQ(opened.message.msg_id, sent.msg_id);
    EXPECT_EQ(opened.message.seqno, sent.seqno);
    EXPECT_EQ(opened.message.body, sent.body);
    EXPECT_GE(opened.padding, 12u);
    EXPECT_LE(opened.padding, 1024u);
  }
}

TEST(Envelope, ServerMessageDecryptsWithOrWithoutAFramingTail) {
  const crypto::AuthKey key = testing::random_auth_key();
  for (std::size_t tail : {0u, 1u, 15u}) {
    const TestMessage sent = sample_message(40);
    Bytes packet = testing::seal(key, sent, Direction::ServerToClient,
                                 {.declared_length = std::nullopt, .padding = 200});
    const Bytes junk = crypto::random_bytes(tail);
    packet.insert(packet.end(), junk.begin(), junk.end());
    const DecryptedMessage got = decrypt_message(key, packet, Direction::ServerToClient);
    EXPECT_EQ(got.header.salt, sent.salt);
    EXPECT_EQ(got.header.session_id, sent.session_id);
    EXPECT_EQ(got.header.msg_id, sent.msg_id);
    EXPECT_EQ(got.header.seqno, sent.seqno);
    EXPECT_EQ(Bytes(got.body.begin(), got.body.end()), sent.body);
  }
}

struct BadPacket {
  std::string name;
  std::function<Bytes(const crypto::AuthKey&)> make;
  std::string error;
};

TEST(Envelope, RefusesEveryPacketThisKeyDidNotMake) {
  const TestMessage good = sample_message(32);
  auto sealed = [good](const crypto::AuthKey& key, Crafting crafting = {}) {
    return testing::seal(key, good, Direction::ServerToClient, crafting);
  };
  auto flipped = [sealed](std::size_t offset) {
    return [sealed, offset](const crypto::AuthKey& key) {
      Bytes packet = sealed(key);
      packet[offset] ^= 0x01;
      return packet;
    };
  };
  const std::string integrity = "Encrypted message failed its integrity check";
  const std::string length = "Encrypted message length does not fit its padding";
  const std::vector<BadPacket> cases = {
      {"auth_key_id changed", flipped(3),
       "Encrypted message was made with another authorization key"},
      {"msg_key changed", flipped(10), integrity},
      {"encrypted header changed", flipped(30), integrity},
      {"encrypted body changed", flipped(70), integrity},
      {"last padding block changed",
       [sealed](const crypto::AuthKey& key) {
         Bytes packet = sealed(key);
         packet.back() ^= 0x80;
         return packet;
       },
       integrity},
      {"other key", [sealed](const crypto::AuthKey&) { return sealed(testing::random_auth_key()); },
       "Encrypted message was made with another authorization key"},
      {"client direction",
       [good](const crypto::AuthKey& key) {
         return testing::seal(key, good, Direction::ClientToServer);
       },
       integrity},
      {"a block cut off",
       [sealed](const crypto::AuthKey& key) {
         Bytes packet = sealed(key);
         packet.resize(packet.size() - 16);
         return packet;
       },
       integrity},
      {"too short",
       [](const crypto::AuthKey& key) {
         Bytes packet(8 + 16 + 16);
         const std::uint64_t id = static_cast<std::uint64_t>(key.id());
         for (int i = 0; i < 8; ++i) packet[i] = static_cast<std::uint8_t>(id >> (8 * i));
         return packet;
       },
       "Encrypted message is too short"},
      {"length beyond the data",
       [sealed](const crypto::AuthKey& key) { return sealed(key, {.declared_length = 64}); },
       length},
      {"negative length",
       [sealed](const crypto::AuthKey& key) { return sealed(key, {.declared_length = -4}); },
       length},
      {"length not a multiple of 4",
       [sealed](const crypto::AuthKey& key) { return sealed(key, {.declared_length = 30}); },
       length},
      {"padding under 12 bytes",
       [sealed](const crypto::AuthKey& key) { return sealed(key, {.declared_length = 40}); },
       length},
      {"padding over 1024 bytes",
       [sealed](const crypto::AuthKey& key) {
         return sealed(key, {.declared_length = std::nullopt, .padding = 1040});
       },
       length},
  };
  const crypto::AuthKey key = testing::random_auth_key();
  for (const BadPacket& bad : cases) {
    try {
      Bytes packet = bad.make(key);
      decrypt_message(key, packet, Direction::ServerToClient);
      ADD_FAILURE() << bad.name << ": accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.joined(), bad.error) << bad.name;
    }
  }
}

TEST(PlainEnvelope, RoundTripsAndToleratesAFramingTail) {
  const Bytes body = crypto::random_bytes(40);
  Bytes packet = pack_plain_message(0x6000000012345678, body);
  ASSERT_EQ(packet.size(), 60u);
  EXPECT_EQ(testing::get_le(packet.data(), 8), 0u);
  EXPECT_EQ(testing::get_le(packet.data() + 16, 4), 40u);
  packet.resize(packet.size() + 15);
  const PlainMessage got = unpack_plain_message(packet);
  EXPECT_EQ(got.msg_id, 0x6000000012345678);
  EXPECT_EQ(got.body, body);
}

TEST(PlainEnvelope, RefusesMalformedPackets) {
  const Bytes good = pack_plain_message(0x6000000012345678, Bytes(8, 0xAB));
  auto with = [&](std::size_t offset, std::uint8_t value) {
    Bytes packet = good;
    packet[offset] = value;
    return packet;
  };
  Bytes long_tail = good;
  long_tail.resize(good.size() + 16);
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Bytes(19), "Plain message is too short"},
      {with(0, 1), "Plain message carries an authorization key ID"},
      {with(16, 12), "Plain message length does not match its packet"},
      {with(19, 0x80), "Plain message length does not match its packet"},
      {long_tail, "Plain message length does not match its packet"},
  };
  for (const auto& [packet, message] : cases) {
    try {
      unpack_plain_message(packet);
      ADD_FAILURE() << message << ": accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.joined(), message);
    }
  }
}

}  // namespace
}  // namespace mtproto::session
