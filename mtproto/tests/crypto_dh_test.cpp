#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <string>

#include "crypto_test_support.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::BnFree;
using testing::HexFixture;

using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn to_bn(ByteView bytes) {
  return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

Bytes to_bytes(const BIGNUM* n, int width = 256) {
  Bytes out(static_cast<std::size_t>(width));
  BN_bn2binpad(n, out.data(), width);
  return out;
}

// p + delta for a small signed delta, as 256 bytes.
Bytes shifted(const Bytes& p, long delta) {
  Bn n = to_bn(p);
  if (delta >= 0) {
    BN_add_word(n.get(), static_cast<BN_ULONG>(delta));
  } else {
    BN_sub_word(n.get(), static_cast<BN_ULONG>(-delta));
  }
  return to_bytes(n.get());
}

std::string failure_of(const std::function<void()>& check) {
  try {
    check();
  } catch (const Error& error) {
    return error.joined();
  }
  return "";
}

class DhGroup : public ::testing::Test {
 protected:
  const HexFixture sample_{"auth_key_sample.txt"};
  const Bytes prime_ = sample_["dh_prime"];
};

TEST_F(DhGroup, TelegramPrimeIsASafePrimeByTheFullTest) {
  EXPECT_TRUE(is_safe_prime(prime_));
  EXPECT_FALSE(is_safe_prime(shifted(prime_, 2)));
}

TEST_F(DhGroup, GeneratorConditionsAgreeWithEulersCriterion) {
  // g is accepted exactly when g^((p-1)/2) = 1 mod p, i.e. g is a quadratic residue.
  Bn half = to_bn(prime_);
  BN_rshift1(half.get(), half.get());
  const Bytes exponent = to_bytes(half.get());
  for (std::int32_t g = 2; g <= 7; ++g) {
    const std::uint8_t base[1] = {static_cast<std::uint8_t>(g)};
    const SecureBytes euler = mod_pow(base, exponent, prime_);
    const bool residue = euler.back() == 1 && std::all_of(euler.begin(), euler.end() - 1,
                                                          [](std::uint8_t b) { return b == 0; });
    const std::string failure = failure_of([&] { check_dh_group(prime_, g); });
    EXPECT_EQ(failure.empty(), residue) << "g=" << g << ": " << failure;
  }
}

TEST_F(DhGroup, RefusesBadGroups) {
  Bn smaller = to_bn(prime_);
  BN_rshift1(smaller.get(), smaller.get());
  // A random 2048-bit prime: almost surely (p - 1) / 2 is not prime.
  Bn plain_prime(BN_new());
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
  ASSERT_EQ(
      BN_generate_prime_ex2(plain_prime.get(), 2048, 0, nullptr, nullptr, nullptr, context.get()),
      1);
  const struct {
    const char* name;
    Bytes prime;
    std::int32_t g;
    const char* message;
  } cases[] = {
      {"g below 2", prime_, 1, "Diffie-Hellman generator 1 is not between 2 and 7"},
      {"g above 7", prime_, 8, "Diffie-Hellman generator 8 is not between 2 and 7"},
      {"negative g", prime_, -3, "Diffie-Hellman generator -3 is not between 2 and 7"},
      {"2047-bit prime", to_bytes(smaller.get()), 4,
       "Diffie-Hellman prime is not a 2048-bit number"},
      {"short prime", Bytes{23}, 4, "Diffie-Hellman prime is not a 2048-bit number"},
      {"non-residue g", prime_, 2,
       "Diffie-Hellman generator 2 does not generate the prime-order subgroup"},
      {"composite p", shifted(prime_, 2), 4, "Diffie-Hellman prime is not a safe prime"},
      {"prime but not safe", to_bytes(plain_prime.get()), 4,
       "Diffie-Hellman prime is not a safe prime"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { check_dh_group(c.prime, c.g); }), c.message) << c.name;
  }
  EXPECT_EQ(failure_of([&] { check_dh_group(prime_, 3); }), "");
}

TEST_F(DhGroup, PublicValueMustLieInsideTheSafeRange) {
  Bn bound(BN_new());
  BN_set_bit(bound.get(), 2048 - 64);
  const Bytes low = to_bytes(bound.get());
  Bn upper = to_bn(prime_);
  BN_sub(upper.get(), upper.get(), bound.get());
  const Bytes high = to_bytes(upper.get());
  const struct {
    const char* name;
    Bytes value;
    bool accepted;
  } cases[] = {
      {"zero", Bytes(256, 0), false},
      {"one", Bytes{1}, false},
      {"2^1984", low, false},
      {"2^1984 + 1", shifted(low, 1), true},
      {"p - 2^1984 - 1", shifted(high, -1), true},
      {"p - 2^1984", high, false},
      {"p - 1", shifted(prime_, -1), false},
      {"p", prime_, false},
      {"p + 1", shifted(prime_, 1), false},
      {"published g_a", sample_["g_a"], true},
  };
  for (const auto& c : cases) {
    const std::string failure = failure_of([&] { check_dh_public_value(c.value, prime_); });
    EXPECT_EQ(failure.empty(), c.accepted) << c.name << ": " << failure;
  }
}

TEST_F(DhGroup, ModPowReproducesTheSampleExchange) {
  const std::uint8_t g[1] = {3};
  const SecureBytes g_b = mod_pow(g, sample_["b"], prime_);
  EXPECT_EQ(Bytes(g_b.begin(), g_b.end()), sample_["g_b"]);
  const SecureBytes auth_key = mod_pow(sample_["g_a"], sample_["b"], prime_);
  EXPECT_EQ(Bytes(auth_key.begin(), auth_key.end()), sample_["auth_key"]);
  EXPECT_THROW(mod_pow(g, sample_["b"], Bytes{0x10, 0x00}), Error);
}

TEST_F(DhGroup, GeneratedKeyPairIsConsistentAndFresh) {
  const DhKeyPair first = generate_dh_key_pair(3, prime_);
  const DhKeyPair second = generate_dh_key_pair(3, prime_);
  EXPECT_EQ(first.secret.size(), 256u);
  EXPECT_NE(first.secret, second.secret);
  const std::uint8_t g[1] = {3};
  const SecureBytes expected = mod_pow(g, first.secret, prime_);
  EXPECT_EQ(first.public_value, Bytes(expected.begin(), expected.end()));
  EXPECT_NO_THROW(check_dh_public_value(first.public_value, prime_));
  // Both sides arrive at the same shared value.
  EXPECT_EQ(mod_pow(first.public_value, second.secret, prime_),
            mod_pow(second.public_value, first.secret, prime_));
  EXPECT_THROW(generate_dh_key_pair(2, prime_), Error);
}

}  // namespace
}  // namespace mtproto::crypto
