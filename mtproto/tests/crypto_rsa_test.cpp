#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <memory>
#include <string>

#include "crypto_test_support.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/rsa.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::BnFree;
using testing::HexFixture;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A fresh 2048-bit key pair, standing in for a server's key.
class TestServerKey {
 public:
  TestServerKey() : key_(EVP_RSA_gen(2048)) {}

  std::string public_pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, static_cast<std::size_t>(length));
  }

  Bytes param(const char* name) const {
    BIGNUM* raw = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), name, &raw);
    std::unique_ptr<BIGNUM, BnFree> n(raw);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(n.get())));
    BN_bn2bin(n.get(), out.data());
    return out;
  }

  // The server's side of RSA_PAD: undoes every step and checks the hash.
  // Returns the 192 padded bytes, or nothing when the hash does not match.
  std::optional<Bytes> rsa_pad_decrypt(const Bytes& encrypted) const {
    const Bytes n = param(OSSL_PKEY_PARAM_RSA_N), d = param(OSSL_PKEY_PARAM_RSA_D);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    auto bn = [](const Bytes& b) {
      return std::unique_ptr<BIGNUM, BnFree>(
          BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
    };
    auto c = bn(encrypted), nn = bn(n), dd = bn(d);
    std::unique_ptr<BIGNUM, BnFree> m(BN_new());
    BN_mod_exp(m.get(), c.get(), dd.get(), nn.get(), context.get());
    Bytes block(256);
    BN_bn2binpad(m.get(), block.data(), 256);

    Bytes aes_part(block.begin() + 32, block.end());
    const Sha256Digest aes_hash = sha256(aes_part);
    std::array<std::uint8_t, 32> temp_key;
    for (int i = 0; i < 32; ++i) temp_key[i] = block[i] ^ aes_hash[i];
    const std::array<std::uint8_t, 32> zero_iv{};
    aes_ige_decrypt(aes_part, temp_key, zero_iv);
    Bytes padded(aes_part.rbegin() + 32, aes_part.rend());
    const Sha256Digest expected = sha256({temp_key, padded});
    if (!std::equal(expected.begin(), expected.end(), aes_part.end() - 32)) return std::nullopt;
    return padded;
  }

 private:
  std::unique_ptr<EVP_PKEY, PkeyFree> key_;
};

TEST(RsaKeyRing, TelegramKeyHasThePublishedFingerprint) {
  // The sample key exchange chooses the production key by this fingerprint.
  const HexFixture sample("auth_key_sample.txt");
  const std::int64_t published = load_int64_le(sample["fingerprint"].data());
  EXPECT_EQ(published, static_cast<std::int64_t>(0xD09D1D85DE64FD85ull));
  const RsaKeyRing ring = RsaKeyRing::telegram();
  ASSERT_EQ(ring.keys().size(), 1u);
  EXPECT_EQ(ring.keys()[0].fingerprint, published);
  EXPECT_EQ(ring.keys()[0].modulus.size(), 256u);
  EXPECT_EQ(ring.keys()[0].exponent, (Bytes{0x01, 0x00, 0x01}));
  // The sample's resPQ lists three fingerprints; only the production key matches.
  const std::int64_t offered[] = {static_cast<std::int64_t>(0x0BC35F3509F7B7A5ull),
                                  static_cast<std::int64_t>(0xC3B42B026CE86B21ull), published};
  EXPECT_EQ(ring.find(offered), &ring.keys()[0]);
  EXPECT_EQ(ring.find(std::span(offered, 2)), nullptr);
}

TEST(RsaKeyRing, AddedKeyIsFoundOnlyInItsRing) {
  const TestServerKey server;
  const RsaPublicKey key = parse_rsa_public_key(server.public_pem());
  EXPECT_EQ(key.fingerprint, rsa_key_fingerprint(server.param(OSSL_PKEY_PARAM_RSA_N),
                                                 server.param(OSSL_PKEY_PARAM_RSA_E)));
  RsaKeyRing ring = RsaKeyRing::telegram();
  const std::int64_t offered[] = {key.fingerprint};
  EXPECT_EQ(ring.find(offered), nullptr);
  ring.add(key);
  ASSERT_NE(ring.find(offered), nullptr);
  EXPECT_EQ(ring.find(offered)->modulus, key.modulus);
  EXPECT_EQ(RsaKeyRing::telegram().find(offered), nullptr);
}

TEST(RsaPad, RoundTripsThroughTheServersPrivateKey) {
  const TestServerKey server;
  const RsaPublicKey key = parse_rsa_public_key(server.public_pem());
  for (std::size_t size : {0u, 1u, 96u, 144u}) {
    const Bytes data = random_bytes(size);
    const Bytes encrypted = rsa_pad_encrypt(data, key);
    ASSERT_EQ(encrypted.size(), 256u);
    const std::optional<Bytes> padded = server.rsa_pad_decrypt(encrypted);
    ASSERT_TRUE(padded.has_value()) << size;
    ASSERT_EQ(padded->size(), 192u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), padded->begin())) << size;
    // Fresh temp_key and padding every time.
    EXPECT_NE(rsa_pad_encrypt(data, key), encrypted);
  }
}

TEST(RsaPad, RefusesOversizedDataAndUnfitKeys) {
  const RsaKeyRing ring = RsaKeyRing::telegram();
  EXPECT_THROW(rsa_pad_encrypt(Bytes(145), ring.keys()[0]), Error);
  EXPECT_THROW(make_rsa_public_key(Bytes(255, 0xFF), Bytes{3}), Error);
  EXPECT_THROW(parse_rsa_public_key("-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC "
                                    "KEY-----\n"),
               Error);
  std::unique_ptr<EVP_PKEY, PkeyFree> small(EVP_RSA_gen(1024));
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), small.get());
  char* text = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &text);
  EXPECT_THROW(parse_rsa_public_key(std::string(text, static_cast<std::size_t>(length))), Error);
}

}  // namespace
}  // namespace mtproto::crypto
