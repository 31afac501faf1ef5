#include <gtest/gtest.h>

#include "crypto_test_support.h"
#include "mtproto/crypto/handshake_keys.h"
#include "mtproto/crypto/message_key.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/sha.h"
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
  } cases[] = {{Direction::ClientToServer, "client"}, {Direction::ServerToClient, "server"}};
  for (const auto& c : cases) {
    const MsgKey msg_key = compute_msg_key(key, plaintext, c.direction);
    EXPECT_EQ(to_hex(msg_key), vectors.text(c.prefix + "_msg_key"));
    const AesKeyIv key_iv = derive_message_aes_key_iv(key, msg_key, c.direction);
    EXPECT_EQ(to_hex(key_iv.key.span()), vectors.text(c.prefix + "_aes_key"));
    EXPECT_EQ(to_hex(key_iv.iv.span()), vectors.text(c.prefix + "_aes_iv"));
  }
}

// Decryption and msg_key in one pass must equal the two steps apart, for every length:
// the hash runs 32 bytes behind the data and ends in one or two padding blocks.
TEST(MessageKey, DecryptingGivesThePlaintextAndItsMsgKey) {
  const AuthKey key(random_bytes(256));
  for (const Direction direction : {Direction::ClientToServer, Direction::ServerToClient}) {
    for (std::size_t size = 16; size <= 400; size += 16) {
      for (const std::size_t extra : {std::size_t{0}, std::size_t{65536}}) {
        const Bytes plain = random_bytes(size + extra);
        const MsgKey msg_key = compute_msg_key(key, plain, direction);
        Bytes data = plain;
        aes_ige_encrypt(data, derive_message_aes_key_iv(key, msg_key, direction));
        EXPECT_EQ(decrypt_message_data(key, msg_key, data, direction), msg_key)
            << data.size() << " bytes";
        EXPECT_EQ(data, plain) << data.size() << " bytes";
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
        if (detail::cpu_has_aes_ni_and_sha()) {
          // The whole SHA-256, not only the part msg_key keeps.
          const AesKeyIv key_iv = derive_message_aes_key_iv(key, msg_key, direction);
          const auto prefix =
              key.bytes().subspan(direction == Direction::ClientToServer ? 88 : 96, 32);
          aes_ige_encrypt(data, key_iv);
          EXPECT_EQ(detail::aes_ige_decrypt_sha256_x86(
                        data, key_iv.key.span(), key_iv.iv.span(),
                        std::span<const std::uint8_t, 32>(prefix.data(), 32)),
                    sha256({prefix, plain}))
              << data.size() << " bytes";
        }
#endif
      }
    }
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
