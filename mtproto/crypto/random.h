#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mtproto/bytes.h"

namespace mtproto::crypto {

// Fills `out` from OpenSSL's CSPRNG (RAND_bytes). Throws mtproto::Error when the
// generator cannot deliver, which only happens when it was never seeded.
void random_bytes(std::span<std::uint8_t> out);

// `count` fresh random bytes.
Bytes random_bytes(std::size_t count);

}  // namespace mtproto::crypto
