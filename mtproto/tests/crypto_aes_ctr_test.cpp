#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>

#include "crypto_test_support.h"
#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/crypto/random.h"

namespace mtproto::crypto {
namespace {

using testing::from_hex;

// NIST SP 800-38A, F.5.5 CTR-AES256.Encrypt.
const char kKey[] = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4";
const char kCounter[] = "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";
const char kPlain[] =
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";
const char kCipher[] =
    "601EC313775789A5B7A7F504BBF3D228F443E3CA4D62B59ACA84E990CACAF5C5"
    "2B0930DAA23DE94CE87017BA2D84988DDFC9C58DB67AADA613C2DD08457941A6";

AesCtr make(const Bytes& key, const Bytes& iv) {
  return AesCtr(std::span<const std::uint8_t, 32>(key.data(), 32),
                std::span<const std::uint8_t, 16>(iv.data(), 16));
}

TEST(AesCtr, MatchesNistVector) {
  const Bytes key = from_hex(kKey), iv = from_hex(kCounter);
  Bytes data = from_hex(kPlain);
  make(key, iv).apply(data);
  EXPECT_EQ(data, from_hex(kCipher));
  make(key, iv).apply(data);
  EXPECT_EQ(data, from_hex(kPlain));
}

TEST(AesCtr, StreamContinuesAcrossUnevenCalls) {
  // The obfuscated transport feeds frames of any length; the key stream must
  // continue mid-block exactly as if everything came at once.
  const Bytes key = from_hex(kKey), iv = from_hex(kCounter);
  Bytes data = from_hex(kPlain);
  AesCtr stream = make(key, iv);
  std::size_t offset = 0;
  for (std::size_t piece : {1u, 0u, 5u, 17u, 3u, 38u}) {
    stream.apply(std::span<std::uint8_t>(data).subspan(offset, piece));
    offset += piece;
  }
  ASSERT_EQ(offset, data.size());
  EXPECT_EQ(data, from_hex(kCipher));
}

// OpenSSL's AES-256-CTR as the reference for long streams.
Bytes openssl_ctr(const Bytes& key, const Bytes& iv, Bytes data) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int written = 0;
  EXPECT_EQ(EVP_EncryptInit_ex2(context, EVP_aes_256_ctr(), key.data(), iv.data(), nullptr), 1);
  EXPECT_EQ(
      EVP_EncryptUpdate(context, data.data(), &written, data.data(), static_cast<int>(data.size())),
      1);
  EVP_CIPHER_CTX_free(context);
  return data;
}

TEST(AesCtr, LongStreamsMatchOpenSsl) {
  const Bytes key = random_bytes(32);
  // The low half of the counter wraps within the stream, and then the whole counter.
  for (const char* counter :
       {"0123456789ABCDEFFFFFFFFFFFFFFFF0", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF8"}) {
    const Bytes iv = from_hex(counter);
    const Bytes plain = random_bytes(5000);
    const Bytes expected = openssl_ctr(key, iv, plain);
    for (std::size_t piece : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{127},
                              std::size_t{129}, plain.size()}) {
      Bytes data = plain;
      AesCtr stream = make(key, iv);
      for (std::size_t offset = 0; offset < data.size(); offset += piece) {
        const std::size_t size = std::min(piece, data.size() - offset);
        stream.apply(std::span<std::uint8_t>(data).subspan(offset, size));
      }
      EXPECT_EQ(data, expected) << counter << ", pieces of " << piece;
    }
  }
}

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
TEST(AesCtr, WideBlocksMatchTheNarrowPath) {
  if (!detail::cpu_has_vaes()) GTEST_SKIP() << "no vector AES on this CPU";
  SecretArray<240> round_keys;
  detail::aes256_expand_key_aes_ni(std::span<const std::uint8_t, 32>(random_bytes(32).data(), 32),
                                   round_keys.span());
  // Lengths around the sixteen-block stride, with counters whose low half wraps inside a
  // register pair and between two strides.
  for (const char* start : {"00000000000000000000000000000000", "0123456789ABCDEFFFFFFFFFFFFFFFFF",
                            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF1"}) {
    for (const std::size_t blocks : {1, 15, 16, 17, 31, 32, 33, 100}) {
      const Bytes plain = random_bytes(16 * blocks);
      Bytes narrow = plain, wide = plain;
      Bytes narrow_counter = from_hex(start), wide_counter = from_hex(start);
      detail::aes_ctr_xor_blocks_aes_ni(
          round_keys.span(), std::span<std::uint8_t, 16>(narrow_counter.data(), 16), narrow);
      detail::aes_ctr_xor_blocks_vaes(round_keys.span(),
                                      std::span<std::uint8_t, 16>(wide_counter.data(), 16), wide);
      EXPECT_EQ(wide, narrow) << start << ", " << blocks << " blocks";
      EXPECT_EQ(wide_counter, narrow_counter) << start << ", " << blocks << " blocks";
    }
  }
}
#endif

}  // namespace
}  // namespace mtproto::crypto
