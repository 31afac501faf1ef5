#include "mtproto/crypto/auth_key.h"

#include <algorithm>
#include <string>

#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"

namespace mtproto::crypto {

std::int64_t load_int64_le(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<std::int64_t>(value);
}

AuthKey::AuthKey(ByteView bytes) {
  if (bytes.size() != kSize) {
    throw Error("An authorization key must be 256 bytes, not " + std::to_string(bytes.size()));
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.data());
  const Sha1Digest hash = sha1(bytes);
  id_ = load_int64_le(hash.data() + 12);
  std::copy_n(hash.begin(), 8, aux_hash_.begin());
}

}  // namespace mtproto::crypto
