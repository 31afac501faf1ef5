#include "mtproto/crypto/dh.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "mtproto/crypto/bignum.h"
#include "mtproto/crypto/openssl_error.h"
#include "mtproto/crypto/random.h"
#include "mtproto/error.h"

namespace mtproto::crypto {

using detail::Bignum;
using detail::bignum_from_bytes;
using detail::bignum_from_word;
using detail::new_bignum;
using detail::new_bn_context;

namespace {

constexpr int kPrimeBits = 2048;
constexpr std::size_t kPrimeBytes = kPrimeBits / 8;

// The dh_prime Telegram's servers use, published with the key-creation
// documentation as the value clients may embed as known good.
constexpr std::uint8_t kTelegramPrime[kPrimeBytes] = {
    0xC7, 0x1C, 0xAE, 0xB9, 0xC6, 0xB1, 0xC9, 0x04, 0x8E, 0x6C, 0x52, 0x2F, 0x70, 0xF1, 0x3F, 0x73,
    0x98, 0x0D, 0x40, 0x23, 0x8E, 0x3E, 0x21, 0xC1, 0x49, 0x34, 0xD0, 0x37, 0x56, 0x3D, 0x93, 0x0F,
    0x48, 0x19, 0x8A, 0x0A, 0xA7, 0xC1, 0x40, 0x58, 0x22, 0x94, 0x93, 0xD2, 0x25, 0x30, 0xF4, 0xDB,
    0xFA, 0x33, 0x6F, 0x6E, 0x0A, 0xC9, 0x25, 0x13, 0x95, 0x43, 0xAE, 0xD4, 0x4C, 0xCE, 0x7C, 0x37,
    0x20, 0xFD, 0x51, 0xF6, 0x94, 0x58, 0x70, 0x5A, 0xC6, 0x8C, 0xD4, 0xFE, 0x6B, 0x6B, 0x13, 0xAB,
    0xDC, 0x97, 0x46, 0x51, 0x29, 0x69, 0x32, 0x84, 0x54, 0xF1, 0x8F, 0xAF, 0x8C, 0x59, 0x5F, 0x64,
    0x24, 0x77, 0xFE, 0x96, 0xBB, 0x2A, 0x94, 0x1D, 0x5B, 0xCD, 0x1D, 0x4A, 0xC8, 0xCC, 0x49, 0x88,
    0x07, 0x08, 0xFA, 0x9B, 0x37, 0x8E, 0x3C, 0x4F, 0x3A, 0x90, 0x60, 0xBE, 0xE6, 0x7C, 0xF9, 0xA4,
    0xA4, 0xA6, 0x95, 0x81, 0x10, 0x51, 0x90, 0x7E, 0x16, 0x27, 0x53, 0xB5, 0x6B, 0x0F, 0x6B, 0x41,
    0x0D, 0xBA, 0x74, 0xD8, 0xA8, 0x4B, 0x2A, 0x14, 0xB3, 0x14, 0x4E, 0x0E, 0xF1, 0x28, 0x47, 0x54,
    0xFD, 0x17, 0xED, 0x95, 0x0D, 0x59, 0x65, 0xB4, 0xB9, 0xDD, 0x46, 0x58, 0x2D, 0xB1, 0x17, 0x8D,
    0x16, 0x9C, 0x6B, 0xC4, 0x65, 0xB0, 0xD6, 0xFF, 0x9C, 0xA3, 0x92, 0x8F, 0xEF, 0x5B, 0x9A, 0xE4,
    0xE4, 0x18, 0xFC, 0x15, 0xE8, 0x3E, 0xBE, 0xA0, 0xF8, 0x7F, 0xA9, 0xFF, 0x5E, 0xED, 0x70, 0x05,
    0x0D, 0xED, 0x28, 0x49, 0xF4, 0x7B, 0xF9, 0x59, 0xD9, 0x56, 0x85, 0x0C, 0xE9, 0x29, 0x85, 0x1F,
    0x0D, 0x81, 0x15, 0xF6, 0x35, 0xB1, 0x05, 0xEE, 0x2E, 0x4E, 0x15, 0xD0, 0x4B, 0x24, 0x54, 0xBF,
    0x6F, 0x4F, 0xAD, 0xF0, 0x34, 0xB1, 0x04, 0x03, 0x11, 0x9C, 0xD8, 0xE3, 0xB9, 0x2F, 0xCC, 0x5B,
};

// Primes that passed the safe-prime test in this process (checking one costs
// a noticeable fraction of a second).
class CheckedPrimes {
 public:
  bool contains(ByteView prime) {
    std::lock_guard lock(mutex_);
    return std::any_of(primes_.begin(), primes_.end(), [&](const Bytes& known) {
      return std::equal(known.begin(), known.end(), prime.begin(), prime.end());
    });
  }
  void add(ByteView prime) {
    std::lock_guard lock(mutex_);
    primes_.emplace_back(prime.begin(), prime.end());
  }

 private:
  std::mutex mutex_;
  std::vector<Bytes> primes_{Bytes(std::begin(kTelegramPrime), std::end(kTelegramPrime))};
};

CheckedPrimes& checked_primes() {
  static CheckedPrimes primes;
  return primes;
}

bool is_probable_prime(const BIGNUM* number, BN_CTX* context) {
  const int result = BN_check_prime(number, context, nullptr);
  if (result < 0) throw_openssl_error("Cannot test a number for primality");
  return result == 1;
}

BN_ULONG remainder(const BIGNUM* number, BN_ULONG divisor) {
  const BN_ULONG result = BN_mod_word(number, divisor);
  if (result == static_cast<BN_ULONG>(-1)) throw_openssl_error("Cannot reduce a big number");
  return result;
}

// g generates the subgroup of order (p - 1) / 2 exactly when it is a quadratic
// residue mod p; for the six allowed g that is a condition on p mod 4g.
bool generator_fits(const BIGNUM* p, std::int32_t g) {
  switch (g) {
    case 2:
      return remainder(p, 8) == 7;
    case 3:
      return remainder(p, 3) == 2;
    case 4:
      return true;
    case 5: {
      const BN_ULONG r = remainder(p, 5);
      return r == 1 || r == 4;
    }
    case 6: {
      const BN_ULONG r = remainder(p, 24);
      return r == 19 || r == 23;
    }
    case 7: {
      const BN_ULONG r = remainder(p, 7);
      return r == 3 || r == 5 || r == 6;
    }
    default:
      return false;
  }
}

}  // namespace

bool is_safe_prime(ByteView candidate) {
  const auto context = new_bn_context();
  const Bignum p = bignum_from_bytes(candidate);
  if (!is_probable_prime(p.get(), context.get())) return false;
  Bignum half = new_bignum();
  if (BN_rshift1(half.get(), p.get()) != 1) throw_openssl_error("Cannot halve a big number");
  return is_probable_prime(half.get(), context.get());
}

void check_dh_group(ByteView prime, std::int32_t g) {
  if (g < 2 || g > 7) {
    throw Error("Diffie-Hellman generator " + std::to_string(g) + " is not between 2 and 7");
  }
  const Bignum p = bignum_from_bytes(prime);
  if (BN_num_bits(p.get()) != kPrimeBits) {
    throw Error("Diffie-Hellman prime is not a 2048-bit number");
  }
  if (!generator_fits(p.get(), g)) {
    throw Error("Diffie-Hellman generator " + std::to_string(g) +
                " does not generate the prime-order subgroup");
  }
  if (checked_primes().contains(prime)) return;
  if (!is_safe_prime(prime)) throw Error("Diffie-Hellman prime is not a safe prime");
  checked_primes().add(prime);
}

void check_dh_public_value(ByteView value, ByteView prime) {
  const Bignum x = bignum_from_bytes(value);
  const Bignum p = bignum_from_bytes(prime);
  Bignum bound = new_bignum();
  Bignum upper = new_bignum();
  if (BN_set_bit(bound.get(), kPrimeBits - 64) != 1 ||
      BN_sub(upper.get(), p.get(), bound.get()) != 1) {
    throw_openssl_error("Cannot compute Diffie-Hellman bounds");
  }
  if (BN_cmp(x.get(), bound.get()) <= 0 || BN_cmp(x.get(), upper.get()) >= 0) {
    throw Error("Diffie-Hellman value is outside the safe range (2^1984, p - 2^1984)");
  }
}

SecureBytes mod_pow(ByteView base, ByteView exponent, ByteView modulus) {
  const auto context = new_bn_context();
  const Bignum b = bignum_from_bytes(base);
  const Bignum e = bignum_from_bytes(exponent);
  const Bignum m = bignum_from_bytes(modulus);
  if (!BN_is_odd(m.get())) throw Error("Modular exponentiation needs an odd modulus");
  Bignum reduced = new_bignum();
  Bignum result = new_bignum();
  // The constant-time routine wants a base already below the modulus.
  if (BN_nnmod(reduced.get(), b.get(), m.get(), context.get()) != 1 ||
      BN_mod_exp_mont_consttime(result.get(), reduced.get(), e.get(), m.get(), context.get(),
                                nullptr) != 1) {
    throw_openssl_error("Modular exponentiation failed");
  }
  return detail::bignum_to_bytes(result.get(), static_cast<std::size_t>(BN_num_bytes(m.get())));
}

DhKeyPair generate_dh_key_pair(std::int32_t g, ByteView prime) {
  // Also what keeps the loop below finite: in a checked group almost every draw fits.
  check_dh_group(prime, g);
  const std::uint8_t generator[1] = {static_cast<std::uint8_t>(g)};
  for (;;) {
    DhKeyPair pair;
    pair.secret.resize(kPrimeBytes);
    random_bytes(pair.secret);
    const SecureBytes public_value = mod_pow(generator, pair.secret, prime);
    pair.public_value.assign(public_value.begin(), public_value.end());
    try {
      check_dh_public_value(pair.public_value, prime);
      return pair;
    } catch (const Error&) {
      // Lands outside the safe range with probability about 2^-63; draw again.
    }
  }
}

}  // namespace mtproto::crypto
