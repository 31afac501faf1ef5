#pragma once

#include <cstdint>

#include "mtproto/bytes.h"
#include "mtproto/crypto/secure_bytes.h"

// The two-step password check: SRP-6a with the key derivation of
// passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow.
// H is SHA-256; numbers enter hashes as 256-byte big-endian strings.
namespace mtproto::crypto {

// The parts of account.password (and its current_algo) the check needs.
struct SrpSettings {
  Bytes salt1;
  Bytes salt2;
  std::int32_t g = 0;
  Bytes p;
  Bytes srp_b;  // srp_B, the server's public value
  std::int64_t srp_id = 0;
};

// The contents of inputCheckPasswordSRP.
struct SrpAnswer {
  std::int64_t srp_id = 0;
  Bytes a;   // A = g^a mod p, 256 bytes
  Bytes m1;  // M1, 32 bytes
};

// x = PH2(password, salt1, salt2), where SH(data, salt) = H(salt | data | salt),
// PH1 = SH(SH(password, salt1), salt2) and
// PH2 = SH(pbkdf2(sha512, PH1, salt1, 100000), salt2). `password` is UTF-8.
SecureBytes srp_password_hash(ByteView password, ByteView salt1, ByteView salt2);

// v = g^x mod p (also the new_password_hash when a password is set), 256 bytes.
SecureBytes srp_verifier(ByteView password_hash, std::int32_t g, ByteView p);

// The client's answer for `password`, with a fresh random secret a. Checks p and
// g (check_dh_group) and srp_B (check_dh_public_value) first; throws
// mtproto::Error when they are unfit.
SrpAnswer compute_srp_answer(ByteView password, const SrpSettings& settings);

// The same with a given 2048-bit secret a, for reproducible vectors. Throws
// mtproto::Error also when g^a mod p falls outside the safe range.
SrpAnswer compute_srp_answer_with_secret(ByteView password, const SrpSettings& settings,
                                         ByteView secret_a);

}  // namespace mtproto::crypto
