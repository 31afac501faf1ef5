#include "mtproto/crypto/srp.h"

#include <openssl/evp.h>

#include <algorithm>

#include "mtproto/crypto/bignum.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/crypto/openssl_error.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"

namespace mtproto::crypto {

using detail::Bignum;
using detail::bignum_from_bytes;
using detail::bignum_to_bytes;
using detail::new_bignum;
using detail::new_bn_context;

namespace {

constexpr std::size_t kNumberBytes = 256;
constexpr int kPbkdf2Iterations = 100000;

// SH(data, salt) = H(salt | data | salt)
Sha256Digest salted_hash(ByteView data, ByteView salt) { return sha256({salt, data, salt}); }

// A number as the 256-byte big-endian string SRP hashes.
SecureBytes padded(ByteView big_endian) {
  const Bignum number = bignum_from_bytes(big_endian);
  return bignum_to_bytes(number.get(), kNumberBytes);
}

SecureBytes padded_generator(std::int32_t g) {
  SecureBytes out(kNumberBytes, 0);
  out.back() = static_cast<std::uint8_t>(g);
  return out;
}

// Everything after the secret a is chosen: A, u, S and M1.
SrpAnswer answer_for(const SrpSettings& settings, ByteView password_hash, ByteView secret_a,
                     const SecureBytes& g_a) {
  const auto context = new_bn_context();
  const SecureBytes p = padded(settings.p);
  const SecureBytes g = padded_generator(settings.g);
  const SecureBytes g_b = padded(settings.srp_b);

  const Sha256Digest u_hash = sha256({g_a, g_b});
  if (std::all_of(u_hash.begin(), u_hash.end(), [](std::uint8_t b) { return b == 0; })) {
    throw Error("Two-step verification parameters give u = 0");
  }
  const Sha256Digest k_hash = sha256({p, g});
  const SecureBytes v = srp_verifier(password_hash, settings.g, settings.p);

  const Bignum p_n = bignum_from_bytes(p), k = bignum_from_bytes(k_hash),
               v_n = bignum_from_bytes(v), b_n = bignum_from_bytes(g_b),
               u = bignum_from_bytes(u_hash), x = bignum_from_bytes(password_hash),
               a = bignum_from_bytes(secret_a);
  Bignum k_v = new_bignum(), t = new_bignum(), exponent = new_bignum();
  // t = (g_b - k*v) mod p, non-negative; exponent = a + u*x (not reduced).
  if (BN_mod_mul(k_v.get(), k.get(), v_n.get(), p_n.get(), context.get()) != 1 ||
      BN_mod_sub(t.get(), b_n.get(), k_v.get(), p_n.get(), context.get()) != 1 ||
      BN_mul(exponent.get(), u.get(), x.get(), context.get()) != 1 ||
      BN_add(exponent.get(), exponent.get(), a.get()) != 1) {
    throw_openssl_error("Two-step verification arithmetic failed");
  }
  const SecureBytes t_bytes = bignum_to_bytes(t.get(), kNumberBytes);
  const SecureBytes exponent_bytes =
      bignum_to_bytes(exponent.get(), static_cast<std::size_t>(BN_num_bytes(exponent.get())));
  const SecureBytes s_a = mod_pow(t_bytes, exponent_bytes, p);
  Sha256Digest k_a = sha256(s_a);

  Sha256Digest p_xor_g = sha256(p);
  const Sha256Digest g_hash = sha256(g);
  for (std::size_t i = 0; i < p_xor_g.size(); ++i) p_xor_g[i] ^= g_hash[i];
  const Sha256Digest m1 =
      sha256({p_xor_g, sha256(settings.salt1), sha256(settings.salt2), g_a, g_b, k_a});
  wipe(k_a);

  SrpAnswer answer;
  answer.srp_id = settings.srp_id;
  answer.a.assign(g_a.begin(), g_a.end());
  answer.m1.assign(m1.begin(), m1.end());
  return answer;
}

void check_settings(const SrpSettings& settings) {
  check_dh_group(settings.p, settings.g);
  check_dh_public_value(settings.srp_b, settings.p);
}

SecureBytes public_value(std::int32_t g, ByteView secret_a, ByteView p) {
  const std::uint8_t generator[1] = {static_cast<std::uint8_t>(g)};
  return mod_pow(generator, secret_a, p);
}

}  // namespace

SecureBytes srp_password_hash(ByteView password, ByteView salt1, ByteView salt2) {
  Sha256Digest inner = salted_hash(password, salt1);
  Sha256Digest ph1 = salted_hash(inner, salt2);
  SecureBytes stretched(64);
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(ph1.data()), static_cast<int>(ph1.size()),
                        salt1.data(), static_cast<int>(salt1.size()), kPbkdf2Iterations,
                        EVP_sha512(), static_cast<int>(stretched.size()), stretched.data()) != 1) {
    throw_openssl_error("PBKDF2 failed");
  }
  Sha256Digest x = salted_hash(stretched, salt2);
  SecureBytes out(x.begin(), x.end());
  wipe(inner);
  wipe(ph1);
  wipe(x);
  return out;
}

SecureBytes srp_verifier(ByteView password_hash, std::int32_t g, ByteView p) {
  return padded(public_value(g, password_hash, p));
}

SrpAnswer compute_srp_answer(ByteView password, const SrpSettings& settings) {
  check_settings(settings);
  const SecureBytes x = srp_password_hash(password, settings.salt1, settings.salt2);
  for (;;) {
    SecureBytes a(kNumberBytes);
    random_bytes(a);
    const SecureBytes g_a = padded(public_value(settings.g, a, settings.p));
    try {
      check_dh_public_value(g_a, settings.p);
    } catch (const Error&) {
      continue;  // outside the safe range with probability about 2^-63
    }
    return answer_for(settings, x, a, g_a);
  }
}

SrpAnswer compute_srp_answer_with_secret(ByteView password, const SrpSettings& settings,
                                         ByteView secret_a) {
  check_settings(settings);
  const SecureBytes x = srp_password_hash(password, settings.salt1, settings.salt2);
  const SecureBytes g_a = padded(public_value(settings.g, secret_a, settings.p));
  check_dh_public_value(g_a, settings.p);
  return answer_for(settings, x, secret_a, g_a);
}

}  // namespace mtproto::crypto
