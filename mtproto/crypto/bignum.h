#pragma once

#include <openssl/bn.h>

#include <cstddef>
#include <memory>

#include "mtproto/bytes.h"
#include "mtproto/crypto/secure_bytes.h"

// Small RAII layer over OpenSSL's BIGNUM for the big-number code of this folder.
namespace mtproto::crypto::detail {

struct BignumDeleter {
  // Every number is cleared on release: many of them are secret exponents.
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

struct BnContextDeleter {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using BnContext = std::unique_ptr<BN_CTX, BnContextDeleter>;

Bignum new_bignum();
BnContext new_bn_context();
// An unsigned big-endian byte string as a number (empty is zero).
Bignum bignum_from_bytes(ByteView big_endian);
Bignum bignum_from_word(BN_ULONG word);
// `number` as exactly `width` big-endian bytes, left-padded with zeros.
SecureBytes bignum_to_bytes(const BIGNUM* number, std::size_t width);

}  // namespace mtproto::crypto::detail
