#pragma once

#include <cstdint>

#include "mtproto/bytes.h"

namespace mtproto::crypto {

// The two prime factors of the key exchange's proof of work, p < q.
struct PqFactors {
  std::uint64_t p = 0;
  std::uint64_t q = 0;
};

// Splits pq into its two prime factors (Pollard's rho with Brent's cycle
// finding, on 64-bit numbers). Throws mtproto::Error when pq is not the
// product of two distinct primes.
PqFactors factor_pq(std::uint64_t pq);

// The same on pq as the server sends it: a big-endian string of at most 8 bytes.
PqFactors factor_pq(ByteView pq_big_endian);

// A number as TL's big-endian `string` form of p and q: no leading zero bytes.
Bytes to_big_endian(std::uint64_t value);

}  // namespace mtproto::crypto
