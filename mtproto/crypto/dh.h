#pragma once

#include <cstdint>

#include "mtproto/bytes.h"
#include "mtproto/crypto/secure_bytes.h"

// Diffie-Hellman over the 2048-bit groups Telegram proposes, shared by the key
// exchange (g, dh_prime, g_a) and the two-step password (g, p, srp_B).
// Numbers are big-endian byte strings, as TL carries them.
namespace mtproto::crypto {

// Checks a proposed group: p must be a safe prime with 2^2047 < p < 2^2048
// and g one of 2..7 that generates the subgroup of prime order (p - 1) / 2,
// which quadratic reciprocity turns into a condition on p mod 4g. A prime that
// has passed once (and the prime Telegram is known to use) is not tested again.
// Throws mtproto::Error naming the fault.
void check_dh_group(ByteView prime, std::int32_t g);

// Whether `candidate` and (candidate - 1) / 2 are both (probable) primes, by
// OpenSSL's Miller-Rabin test at its default strength. No cache: slow on purpose.
bool is_safe_prime(ByteView candidate);

// Checks a public value (g_a, g_b, srp_B) against the group's prime: it must lie
// strictly between 2^(2048-64) and p - 2^(2048-64), which also excludes 0, 1
// and p - 1. Throws mtproto::Error otherwise.
void check_dh_public_value(ByteView value, ByteView prime);

// base^exponent mod modulus, as many bytes as the modulus has. The exponent is
// treated as secret (constant-time exponentiation); the modulus must be odd.
SecureBytes mod_pow(ByteView base, ByteView exponent, ByteView modulus);

// One side's key pair: a random 2048-bit secret and g^secret mod p, drawn
// again until the public value passes check_dh_public_value. The group is
// checked first (check_dh_group), so a bad group throws here too.
struct DhKeyPair {
  SecureBytes secret;
  Bytes public_value;
};
DhKeyPair generate_dh_key_pair(std::int32_t g, ByteView prime);

}  // namespace mtproto::crypto
