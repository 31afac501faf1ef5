#include <gtest/gtest.h>

#include <random>

#include "crypto_test_support.h"
#include "mtproto/crypto/pq.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::HexFixture;

TEST(FactorPq, SplitsThePublishedSample) {
  const HexFixture sample("auth_key_sample.txt");
  const PqFactors factors = factor_pq(sample["pq"]);
  EXPECT_EQ(factors.p, 1513098571u);
  EXPECT_EQ(factors.q, 1780931429u);
  EXPECT_EQ(to_big_endian(factors.p), sample["p"]);
  EXPECT_EQ(to_big_endian(factors.q), sample["q"]);
}

TEST(FactorPq, SplitsProductsOfTwoPrimes) {
  const struct {
    std::uint64_t p, q;
  } cases[] = {
      {1229739323u, 1402015859u},  // the older documentation example
      {2, 3},                      // smallest
      {3, 4294967291u},            // lopsided
      {4294967291u, 4294967279u},  // two 32-bit primes, product near 2^64
      {1000000007u, 998244353u},
      {2147483647u, 4294967291u},
  };
  for (const auto& c : cases) {
    const PqFactors factors = factor_pq(c.p * c.q);
    EXPECT_EQ(factors.p, std::min(c.p, c.q)) << c.p << " * " << c.q;
    EXPECT_EQ(factors.q, std::max(c.p, c.q)) << c.p << " * " << c.q;
  }
}

bool is_prime_by_trial_division(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(FactorPq, SplitsManyRandomProductsOfThirtyTwoBitPrimes) {
  // Servers send products of two primes of about 31 to 32 bits, as here.
  std::mt19937_64 random(20261214);
  auto random_prime = [&] {
    for (;;) {
      const std::uint64_t candidate = (random() >> 32) | (1ull << 30);
      if (is_prime_by_trial_division(candidate)) return candidate;
    }
  };
  for (int i = 0; i < 300; ++i) {
    const std::uint64_t p = random_prime(), q = random_prime();
    if (p == q) continue;
    const PqFactors factors = factor_pq(p * q);
    ASSERT_EQ(factors.p, std::min(p, q)) << p << " * " << q;
    ASSERT_EQ(factors.q, std::max(p, q)) << p << " * " << q;
  }
}

TEST(FactorPq, RefusesWhatIsNotTwoDistinctPrimes) {
  for (std::uint64_t pq : {0ull, 1ull, 4ull, 17ull, 18446744073709551557ull /* prime */,
                           1000000007ull * 1000000007ull, 3ull * 5 * 7 * 11 * 13}) {
    EXPECT_THROW(factor_pq(pq), Error) << pq;
  }
  EXPECT_THROW(factor_pq(Bytes(9, 1)), Error);
  EXPECT_THROW(factor_pq(Bytes()), Error);
}

TEST(FactorPq, BigEndianHasNoLeadingZeros) {
  EXPECT_EQ(to_big_endian(0x494C553B), (Bytes{0x49, 0x4C, 0x55, 0x3B}));
  EXPECT_EQ(to_big_endian(0x80), (Bytes{0x80}));
  EXPECT_EQ(to_big_endian(0), (Bytes{0}));
}

}  // namespace
}  // namespace mtproto::crypto
