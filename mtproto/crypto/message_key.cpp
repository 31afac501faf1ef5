#include "mtproto/crypto/message_key.h"

#include <algorithm>

#include "mtproto/crypto/sha.h"

namespace mtproto::crypto {

namespace {

std::size_t offset_of(Direction direction) {
  return direction == Direction::client_to_server ? 0 : 8;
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

}  // namespace mtproto::crypto
