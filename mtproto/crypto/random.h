#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mtproto/bytes.h"

namespace mtproto::crypto {

// Fills `out` from the kernel's CSPRNG (getrandom), which blocks only until the
// system's pool was first seeded. Throws mtproto::Error when the kernel refuses.
void random_bytes(std::span<std::uint8_t> out);

// `count` fresh random bytes.
Bytes random_bytes(std::size_t count);

}  // namespace mtproto::crypto
