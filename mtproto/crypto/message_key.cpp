#include "mtproto/crypto/message_key.h"

#include <algorithm>

#include "mtproto/crypto/sha.h"

namespace mtproto::crypto {

namespace {

std::size_t offset_of(Direction direction) {
  return direction == Direction::ClientToServer ? 0 : 8;
}

}  // namespace

MsgKey compute_msg_key(const AuthKey& auth_key, ByteView padded_plaintext, Direction direction) {
  const std::size_t x = offset_of(direction);
  Sha256Digest large = sha256({auth_key.bytes().subspan(88 + x, 32), padded_plaintext});
  MsgKey msg_key;
  std::copy_n(large.begin() + 8, 16, msg_key.begin());
  wipe(large);
  return msg_key;
}

AesKeyIv derive_message_aes_key_iv(const AuthKey& auth_key, const MsgKey& msg_key,
                                   Direction direction) {
  const std::size_t x = offset_of(direction);
  const ByteView key = auth_key.bytes();
  Sha256Digest a = sha256({msg_key, key.subspan(x, 36)});
  Sha256Digest b = sha256({key.subspan(40 + x, 36), msg_key});
  AesKeyIv out;
  std::uint8_t* aes_key = out.key.data();
  std::copy_n(a.begin(), 8, aes_key);
  std::copy_n(b.begin() + 8, 16, aes_key + 8);
  std::copy_n(a.begin() + 24, 8, aes_key + 24);
  std::uint8_t* aes_iv = out.iv.data();
  std::copy_n(b.begin(), 8, aes_iv);
  std::copy_n(a.begin() + 8, 16, aes_iv + 8);
  std::copy_n(b.begin() + 24, 8, aes_iv + 24);
  wipe(a);
  wipe(b);
  return out;
}

MsgKey decrypt_message_data(const AuthKey& auth_key, const MsgKey& msg_key,
                            std::span<std::uint8_t> encrypted, Direction direction) {
  const AesKeyIv key_iv = derive_message_aes_key_iv(auth_key, msg_key, direction);
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  static const bool fused = detail::cpu_has_aes_ni_and_sha();
  if (fused && encrypted.size() % 16 == 0) {
    const std::span<const std::uint8_t, 32> prefix(
        auth_key.bytes().subspan(88 + offset_of(direction), 32).data(), 32);
    Sha256Digest large =
        detail::aes_ige_decrypt_sha256_x86(encrypted, key_iv.key.span(), key_iv.iv.span(), prefix);
    MsgKey computed;
    std::copy_n(large.begin() + 8, 16, computed.begin());
    wipe(large);
    return computed;
  }
#endif
  aes_ige_decrypt(encrypted, key_iv);
  return compute_msg_key(auth_key, encrypted, direction);
}

}  // namespace mtproto::crypto
