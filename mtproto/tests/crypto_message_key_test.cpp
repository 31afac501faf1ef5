#include <gtest/gtest.h>

#include "crypto_test_support.h"
#include "mtproto/crypto/handshake_keys.h"
#include "mtproto/crypto/message_key.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::HexFixture;
using testing::load_fixture;
using testing::to_hex;

TEST(AuthKey, IdAndAuxHashComeFromSha1) {
  const HexFixture sample("auth_key_sample.txt");
  const AuthKey key(sample["auth_key"]);
  EXPECT_EQ(std::to_string(key.id()), load_fixture("message_key_vectors.txt").at("auth_key_id"));
  // aux_hash enters new_nonce_hash1, published in the sample's dh_gen_ok.
  const Bytes new_nonce = sample["new_nonce"];
  EXPECT_EQ(to_hex(new_nonce_hash(NewNonce(new_nonce.data(), 32), 1, key)),
            sample.text("new_nonce_hash1"));
}

TEST(AuthKey, RefusesWrongLength) {
  for (std::size_t size : {0u, 255u, 257u}) EXPECT_THROW(AuthKey{Bytes(size)}, Error) << size;
}

TEST(MessageKey, MatchesIndependentComputationForBothDirections) {
  const HexFixture sample("auth_key_sample.txt");
  const HexFixture vectors("message_key_vectors.txt");
  const AuthKey key(sample["auth_key"]);
  const Bytes plaintext = vectors["plaintext"];
  const struct {
    Direction direction;
    std::string prefix;
  } cases[] = {{Direction::client_to_server, "client"}, {Direction::server_to_client, "server"}};
  for (const auto& c : cases) {
    const MsgKey msg_key = compute_msg_key(key, plaintext, c.direction);
    EXPECT_EQ(to_hex(msg_key), vectors.text(c.prefix + "_msg_key"));
    const AesKeyIv key_iv = derive_message_aes_key_iv(key, msg_key, c.direction);
    EXPECT_EQ(to_hex(key_iv.key.span()), vectors.text(c.prefix + "_aes_key"));
    EXPECT_EQ(to_hex(key_iv.iv.span()), vectors.text(c.prefix + "_aes_iv"));
  }
}

TEST(HandshakeKeys, TemporaryKeyAndSaltFromTheSample) {
  const HexFixture sample("auth_key_sample.txt");
  const Bytes new_nonce = sample["new_nonce"], server_nonce = sample["server_nonce"];
  const AesKeyIv key_iv =
      handshake_aes_key_iv(NewNonce(new_nonce.data(), 32), Nonce(server_nonce.data(), 16));
  EXPECT_EQ(to_hex(key_iv.key.span()), sample.text("tmp_aes_key"));
  EXPECT_EQ(to_hex(key_iv.iv.span()), sample.text("tmp_aes_iv"));
  // A8BBC849512DAC6C xor E11DBC3BC97D91A2 = 49A6747298503DCE, read little-endian.
  EXPECT_EQ(initial_server_salt(NewNonce(new_nonce.data(), 32), Nonce(server_nonce.data(), 16)),
            static_cast<std::int64_t>(0xCE3D50987274A649ull));
}

}  // namespace
}  // namespace mtproto::crypto
