#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <functional>
#include <memory>
#include <string>

#include "crypto_test_support.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/crypto/srp.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::HexFixture;
using testing::to_hex;

class Srp : public ::testing::Test {
 protected:
  Srp() {
    settings_.salt1 = vector_["salt1"];
    settings_.salt2 = vector_["salt2"];
    settings_.g = std::stoi(vector_.text("g"));
    settings_.p = vector_["p"];
    settings_.srp_b = vector_["srp_B"];
    settings_.srp_id = std::stoll(vector_.text("srp_id"));
  }

  // The server's side of the check, from the script's secret b: M2 over
  // S = (A * v^u)^b mod p must equal the client's M1.
  Bytes server_proof(const Bytes& g_a) const {
    const Bytes p = settings_.p, g_b = settings_.srp_b;
    Bytes g(256, 0);
    g.back() = static_cast<std::uint8_t>(settings_.g);
    const SecureBytes v = srp_verifier(
        srp_password_hash(vector_["password"], settings_.salt1, settings_.salt2), settings_.g, p);
    const Sha256Digest u = sha256({g_a, g_b});
    const SecureBytes v_u = mod_pow(v, u, p);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    auto bn = [](ByteView b) {
      return std::unique_ptr<BIGNUM, decltype(&BN_free)>(
          BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr), BN_free);
    };
    auto product = bn(g_a), factor = bn(v_u), modulus = bn(p);
    BN_mod_mul(product.get(), product.get(), factor.get(), modulus.get(), context.get());
    Bytes base(256);
    BN_bn2binpad(product.get(), base.data(), 256);
    const SecureBytes s_b = mod_pow(base, vector_["secret_b"], p);
    Sha256Digest p_xor_g = sha256(p);
    const Sha256Digest g_hash = sha256(g);
    for (std::size_t i = 0; i < 32; ++i) p_xor_g[i] ^= g_hash[i];
    const Sha256Digest m2 =
        sha256({p_xor_g, sha256(settings_.salt1), sha256(settings_.salt2), g_a, g_b, sha256(s_b)});
    return Bytes(m2.begin(), m2.end());
  }

  const HexFixture vector_{"srp_vector.txt"};
  SrpSettings settings_;
};

TEST_F(Srp, MatchesTheIndependentlyComputedVector) {
  const Bytes password = vector_["password"];
  const SecureBytes x = srp_password_hash(password, settings_.salt1, settings_.salt2);
  EXPECT_EQ(to_hex(x), vector_.text("x"));
  EXPECT_EQ(to_hex(srp_verifier(x, settings_.g, settings_.p)), vector_.text("v"));

  const SrpAnswer answer = compute_srp_answer_with_secret(password, settings_, vector_["secret_a"]);
  EXPECT_EQ(answer.srp_id, settings_.srp_id);
  EXPECT_EQ(to_hex(answer.a), vector_.text("A"));
  EXPECT_EQ(to_hex(answer.m1), vector_.text("M1"));
}

TEST_F(Srp, RandomSecretGivesAProofTheServerAccepts) {
  const SrpAnswer answer = compute_srp_answer(vector_["password"], settings_);
  ASSERT_EQ(answer.a.size(), 256u);
  EXPECT_NE(answer.a, vector_["A"]);
  EXPECT_NO_THROW(check_dh_public_value(answer.a, settings_.p));
  EXPECT_EQ(answer.m1, server_proof(answer.a));

  Bytes wrong = vector_["password"];
  wrong.back() ^= 1;
  EXPECT_NE(compute_srp_answer_with_secret(wrong, settings_, vector_["secret_a"]).m1,
            vector_["M1"]);
}

TEST_F(Srp, RefusesUnfitSettings) {
  const Bytes p = settings_.p;
  Bytes p_plus_two = p;
  p_plus_two.back() += 2;  // ...5B + 2, no carry
  Bytes b_equals_p_minus_1 = p;
  b_equals_p_minus_1.back() -= 1;
  const std::string outside = "Diffie-Hellman value is outside the safe range (2^1984, p - 2^1984)";
  const struct {
    const char* name;
    std::function<void(SrpSettings&)> change;
    std::string message;
  } cases[] = {
      {"g not a quadratic residue", [](SrpSettings& s) { s.g = 2; },
       "Diffie-Hellman generator 2 does not generate the prime-order subgroup"},
      {"g out of range", [](SrpSettings& s) { s.g = 9; },
       "Diffie-Hellman generator 9 is not between 2 and 7"},
      {"p not prime",
       [&](SrpSettings& s) {
         s.p = p_plus_two;
         s.g = 4;
       },
       "Diffie-Hellman prime is not a safe prime"},
      {"p too short", [](SrpSettings& s) { s.p.erase(s.p.begin()); },
       "Diffie-Hellman prime is not a 2048-bit number"},
      {"B zero", [](SrpSettings& s) { s.srp_b = Bytes(256, 0); }, outside},
      {"B one", [](SrpSettings& s) { s.srp_b = Bytes{1}; }, outside},
      {"B small", [](SrpSettings& s) { s.srp_b = Bytes(200, 0xFF); }, outside},
      {"B equal to p", [&](SrpSettings& s) { s.srp_b = p; }, outside},
      {"B equal to p - 1", [&](SrpSettings& s) { s.srp_b = b_equals_p_minus_1; }, outside},
  };
  for (const auto& c : cases) {
    SrpSettings settings = settings_;
    c.change(settings);
    try {
      compute_srp_answer(vector_["password"], settings);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.joined(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace mtproto::crypto
