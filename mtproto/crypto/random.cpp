#include "mtproto/crypto/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "mtproto/crypto/openssl_error.h"

namespace mtproto::crypto {

void random_bytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
      throw_openssl_error("Cannot get secure random bytes");
    }
    out = out.subspan(chunk);
  }
}

Bytes random_bytes(std::size_t count) {
  Bytes out(count);
  random_bytes(out);
  return out;
}

}  // namespace mtproto::crypto
