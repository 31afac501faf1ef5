#include "mtproto/crypto/pq.h"

#include <numeric>
#include <string>

#include "mtproto/error.h"

namespace mtproto::crypto {

namespace {

__extension__ using Wide = unsigned __int128;

std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(static_cast<Wide>(a) * b % m);
}

std::uint64_t pow_mod(std::uint64_t base, std::uint64_t exponent, std::uint64_t m) {
  std::uint64_t result = 1 % m;
  base %= m;
  while (exponent > 0) {
    if (exponent & 1) result = mul_mod(result, base, m);
    base = mul_mod(base, base, m);
    exponent >>= 1;
  }
  return result;
}

// Deterministic Miller-Rabin: these bases decide primality for every 64-bit n.
bool is_prime(std::uint64_t n) {
  if (n < 2) return false;
  static constexpr std::uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (std::uint64_t base : kBases) {
    if (n % base == 0) return n == base;
  }
  std::uint64_t d = n - 1;
  int shifts = 0;
  while ((d & 1) == 0) {
    d >>= 1;
    ++shifts;
  }
  for (std::uint64_t base : kBases) {
    std::uint64_t x = pow_mod(base, d, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int i = 1; i < shifts && composite; ++i) {
      x = mul_mod(x, x, n);
      if (x == n - 1) composite = false;
    }
    if (composite) return false;
  }
  return true;
}

// Brent's variant of Pollard's rho for odd composite n: a non-trivial divisor,
// or n itself when this constant c runs into a cycle without one.
std::uint64_t brent(std::uint64_t n, std::uint64_t c) {
  constexpr std::uint64_t kBatch = 128;  // gcds are batched over this many steps
  // The sum may pass 2^64 when n is close to it, hence the wide addition.
  auto step = [&](std::uint64_t x) {
    return static_cast<std::uint64_t>((static_cast<Wide>(mul_mod(x, x, n)) + c) % n);
  };
  std::uint64_t y = 2, x = 2, saved = 2, product = 1, divisor = 1;
  for (std::uint64_t length = 1; divisor == 1; length <<= 1) {
    x = y;
    for (std::uint64_t i = 0; i < length; ++i) y = step(y);
    for (std::uint64_t done = 0; done < length && divisor == 1; done += kBatch) {
      saved = y;
      for (std::uint64_t i = 0; i < std::min(kBatch, length - done); ++i) {
        y = step(y);
        product = mul_mod(product, x > y ? x - y : y - x, n);
      }
      divisor = std::gcd(product, n);
    }
  }
  if (divisor == n) {
    // The batch overshot: walk it again one step at a time.
    do {
      saved = step(saved);
      divisor = std::gcd(x > saved ? x - saved : saved - x, n);
    } while (divisor == 1);
  }
  return divisor;
}

[[noreturn]] void refuse(std::uint64_t pq) {
  throw Error("pq " + std::to_string(pq) + " is not the product of two distinct primes");
}

}  // namespace

PqFactors factor_pq(std::uint64_t pq) {
  if (pq < 6 || is_prime(pq)) refuse(pq);
  std::uint64_t divisor = pq;
  if (pq % 2 == 0) {
    divisor = 2;
  } else {
    for (std::uint64_t c = 1; divisor == pq && c < 64; ++c) divisor = brent(pq, c);
  }
  if (divisor == pq) refuse(pq);
  PqFactors factors{std::min(divisor, pq / divisor), std::max(divisor, pq / divisor)};
  if (factors.p == factors.q || !is_prime(factors.p) || !is_prime(factors.q)) refuse(pq);
  return factors;
}

PqFactors factor_pq(ByteView pq_big_endian) {
  if (pq_big_endian.empty() || pq_big_endian.size() > 8) {
    throw Error("pq of " + std::to_string(pq_big_endian.size()) + " bytes is not a 64-bit number");
  }
  std::uint64_t pq = 0;
  for (std::uint8_t byte : pq_big_endian) pq = pq << 8 | byte;
  return factor_pq(pq);
}

Bytes to_big_endian(std::uint64_t value) {
  Bytes out;
  for (int shift = 56; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(value >> shift);
    if (byte != 0 || !out.empty()) out.push_back(byte);
  }
  if (out.empty()) out.push_back(0);
  return out;
}

}  // namespace mtproto::crypto
