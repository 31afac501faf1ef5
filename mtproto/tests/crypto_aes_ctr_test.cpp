#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mtproto::crypto
