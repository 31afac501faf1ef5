#include <gtest/gtest.h>

#include "crypto_test_support.h"
#include "mtproto/crypto/message_cipher.h"
#include "mtproto/crypto/random.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::HexFixture;
using testing::load_fixture;

class MessageCipher : public ::testing::Test {
 protected:
  const HexFixture sample_{"auth_key_sample.txt"};
  const HexFixture vectors_{"message_key_vectors.txt"};
  const AuthKey key_{sample_["auth_key"]};
};

TEST_F(MessageCipher, LayoutIsKeyIdThenMsgKeyThenCiphertext) {
  const Bytes plaintext = vectors_["plaintext"];
  const Bytes message = encrypt_message(key_, plaintext, Direction::server_to_client);
  ASSERT_EQ(message.size(), 24 + plaintext.size());
  EXPECT_EQ(std::to_string(load_int64_le(message.data())),
            load_fixture("message_key_vectors.txt").at("auth_key_id"));
  EXPECT_EQ(Bytes(message.begin() + 8, message.begin() + 24), vectors_["server_msg_key"]);
  Bytes expected = plaintext;
  const Bytes aes_key = vectors_["server_aes_key"], aes_iv = vectors_["server_aes_iv"];
  aes_ige_encrypt(expected, AesKey(aes_key.data(), 32), AesIgeIv(aes_iv.data(), 32));
  EXPECT_EQ(Bytes(message.begin() + 24, message.end()), expected);
}

TEST_F(MessageCipher, RoundTripsInEachDirection) {
  const Bytes plaintext = random_bytes(16 * 9);
  for (Direction direction : {Direction::client_to_server, Direction::server_to_client}) {
    const SecureBytes back =
        decrypt_message(key_, encrypt_message(key_, plaintext, direction), direction);
    EXPECT_EQ(Bytes(back.begin(), back.end()), plaintext);
  }
}

TEST_F(MessageCipher, RefusesTamperedOrForeignMessages) {
  const Bytes message = encrypt_message(key_, random_bytes(64), Direction::server_to_client);
  Bytes other_key_bytes = sample_["auth_key"];
  other_key_bytes[0] ^= 1;
  const AuthKey other_key(other_key_bytes);
  auto flipped = [&](std::size_t at) {
    Bytes copy = message;
    copy[at] ^= 0x40;
    return copy;
  };
  const struct {
    const char* name;
    Bytes message;
    const AuthKey* key;
    Direction direction;
  } cases[] = {
      {"ciphertext bit", flipped(24 + 40), &key_, Direction::server_to_client},
      {"last block bit", flipped(message.size() - 1), &key_, Direction::server_to_client},
      {"msg_key bit", flipped(10), &key_, Direction::server_to_client},
      {"key id bit", flipped(0), &key_, Direction::server_to_client},
      {"wrong direction", message, &key_, Direction::client_to_server},
      {"another key", message, &other_key, Direction::server_to_client},
      {"truncated to a partial block", Bytes(message.begin(), message.end() - 1), &key_,
       Direction::server_to_client},
      {"header only", Bytes(message.begin(), message.begin() + 24), &key_,
       Direction::server_to_client},
      {"empty", Bytes(), &key_, Direction::server_to_client},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(decrypt_message(*c.key, c.message, c.direction), Error) << c.name;
  }
  EXPECT_THROW(encrypt_message(key_, Bytes(20), Direction::client_to_server), Error);
  EXPECT_THROW(encrypt_message(key_, Bytes(), Direction::client_to_server), Error);
}

}  // namespace
}  // namespace mtproto::crypto
