#include "mtproto/crypto/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mtproto/error.h"

namespace mtproto::crypto {

// The kernel's generator rather than OpenSSL's: OpenSSL sets up its own generator on
// first use, which costs a short-lived command milliseconds before its first request.
void random_bytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("Cannot get secure random bytes: ") + std::strerror(errno));
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
}

Bytes random_bytes(std::size_t count) {
  Bytes out(count);
  random_bytes(out);
  return out;
}

}  // namespace mtproto::crypto
