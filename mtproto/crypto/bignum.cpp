#include "mtproto/crypto/bignum.h"

#include "mtproto/crypto/openssl_error.h"

namespace mtproto::crypto::detail {

Bignum new_bignum() {
  Bignum number(BN_new());
  if (!number) throw_openssl_error("Out of memory for a big number");
  return number;
}

BnContext new_bn_context() {
  BnContext context(BN_CTX_secure_new());
  if (!context) throw_openssl_error("Out of memory for a big number");
  return context;
}

Bignum bignum_from_bytes(ByteView big_endian) {
  Bignum number(BN_bin2bn(big_endian.data(), static_cast<int>(big_endian.size()), nullptr));
  if (!number) throw_openssl_error("Out of memory for a big number");
  return number;
}

Bignum bignum_from_word(BN_ULONG word) {
  Bignum number = new_bignum();
  if (BN_set_word(number.get(), word) != 1) throw_openssl_error("Cannot set a big number");
  return number;
}

SecureBytes bignum_to_bytes(const BIGNUM* number, std::size_t width) {
  SecureBytes out(width);
  if (BN_bn2binpad(number, out.data(), static_cast<int>(width)) < 0) {
    throw_openssl_error("A big number does not fit its field");
  }
  return out;
}

}  // namespace mtproto::crypto::detail
