#pragma once

#include <cstdint>
#include <span>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"

namespace mtproto::crypto {

using NewNonce = std::span<const std::uint8_t, 32>;
using Nonce = std::span<const std::uint8_t, 16>;

// The temporary AES-256-IGE key and IV that protect server_DH_inner_data and
// client_DH_inner_data during key creation:
//   tmp_aes_key = SHA1(new_nonce + server_nonce) + substr(SHA1(server_nonce + new_nonce), 0, 12)
//   tmp_aes_iv  = substr(SHA1(server_nonce + new_nonce), 12, 8) + SHA1(new_nonce + new_nonce)
//                 + substr(new_nonce, 0, 4)
AesKeyIv handshake_aes_key_iv(NewNonce new_nonce, Nonce server_nonce);

// new_nonce_hash1/2/3 of dh_gen_ok/retry/fail: the 128 lower-order bits of
// SHA1(new_nonce + byte(number) + auth_key_aux_hash). `number` is 1, 2 or 3.
std::array<std::uint8_t, 16> new_nonce_hash(NewNonce new_nonce, std::uint8_t number,
                                            const AuthKey& auth_key);

// The first server salt: substr(new_nonce, 0, 8) XOR substr(server_nonce, 0, 8),
// as TL's little-endian `long`.
std::int64_t initial_server_salt(NewNonce new_nonce, Nonce server_nonce);

}  // namespace mtproto::crypto
