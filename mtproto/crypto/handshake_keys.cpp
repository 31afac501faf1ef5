#include "mtproto/crypto/handshake_keys.h"

#include <algorithm>

#include "mtproto/crypto/sha.h"

namespace mtproto::crypto {

AesKeyIv handshake_aes_key_iv(NewNonce new_nonce, Nonce server_nonce) {
  Sha1Digest new_server = sha1({new_nonce, server_nonce});
  Sha1Digest server_new = sha1({server_nonce, new_nonce});
  Sha1Digest new_new = sha1({new_nonce, new_nonce});
  AesKeyIv out;
  std::copy_n(new_server.begin(), 20, out.key.data());
  std::copy_n(server_new.begin(), 12, out.key.data() + 20);
  std::copy_n(server_new.begin() + 12, 8, out.iv.data());
  std::copy_n(new_new.begin(), 20, out.iv.data() + 8);
  std::copy_n(new_nonce.begin(), 4, out.iv.data() + 28);
  wipe(new_server);
  wipe(server_new);
  wipe(new_new);
  return out;
}

std::array<std::uint8_t, 16> new_nonce_hash(NewNonce new_nonce, std::uint8_t number,
                                            const AuthKey& auth_key) {
  const std::uint8_t marker[1] = {number};
  const Sha1Digest hash = sha1({new_nonce, marker, auth_key.aux_hash()});
  std::array<std::uint8_t, 16> out;
  std::copy_n(hash.begin() + 4, 16, out.begin());
  return out;
}

std::int64_t initial_server_salt(NewNonce new_nonce, Nonce server_nonce) {
  std::uint8_t salt[8];
  for (int i = 0; i < 8; ++i) salt[i] = new_nonce[i] ^ server_nonce[i];
  return load_int64_le(salt);
}

}  // namespace mtproto::crypto
