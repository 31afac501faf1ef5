#include "mtproto/crypto/rsa.h"

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <string>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/bignum.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/crypto/openssl_error.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/secure_bytes.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"

namespace mtproto::crypto {

namespace {

constexpr std::size_t kModulusBytes = 256;
constexpr std::size_t kMaxData = 144;
constexpr std::size_t kPaddedData = 192;

// Telegram's production server key, as published for API developers
// (fingerprint 0xD09D1D85DE64FD85).
// Telegram's production key, fingerprint 0xd09d1d85de64fd85: its modulus, big-endian,
// with exponent 65537. Kept as numbers rather than PEM text, so that creating a pool
// does not start OpenSSL's decoders, which cost milliseconds on every start.
constexpr std::string_view kTelegramProductionModulusHex =
    "e8bb3305c0b52c6cf2afdf7637313489e63e05268e5badb601af417786472e5f"
    "93b85438968e20e6729a301c0afc121bf7151f834436f7fda680847a66bf64ac"
    "cec78ee21c0b316f0edafe2f41908da7bd1f4a5107638eeb67040ace472a14f9"
    "0d9f7c2b7def99688ba3073adb5750bb02964902a359fe745d8170e36876d4fd"
    "8a5d41b2a76cbff9a13267eb9580b2d06d10357448d20d9da2191cb5d8c93982"
    "961cdfdeda629e37f1fb09a0722027696032fe61ed663db7a37f6f263d370f69"
    "db53a0dc0a1748bdaaff6209d5645485e6e001d1953255757e4b8e42813347b1"
    "1da6ab500fd0ace7e6dfa3736199ccaf9397ed0745a427dcfa6cd67bcb1acff3";

// TL's `string` encoding of a byte string (length prefix, data, zero padding to 4).
void append_tl_bytes(Bytes& out, ByteView bytes) {
  const std::size_t start = out.size();
  if (bytes.size() <= 253) {
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
  } else {
    out.push_back(254);
    for (int shift = 0; shift < 24; shift += 8) {
      out.push_back(static_cast<std::uint8_t>(bytes.size() >> shift));
    }
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  while ((out.size() - start) % 4 != 0) out.push_back(0);
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DecoderDeleter {
  void operator()(OSSL_DECODER_CTX* context) const { OSSL_DECODER_CTX_free(context); }
};

Bytes bn_param(const EVP_PKEY* key, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
    throw_openssl_error("The PEM text holds no RSA public key");
  }
  const detail::Bignum number(raw);
  Bytes out(static_cast<std::size_t>(BN_num_bytes(number.get())));
  BN_bn2bin(number.get(), out.data());
  return out;
}

}  // namespace

std::int64_t rsa_key_fingerprint(ByteView modulus, ByteView exponent) {
  Bytes serialized;
  append_tl_bytes(serialized, modulus);
  append_tl_bytes(serialized, exponent);
  const Sha1Digest hash = sha1(serialized);
  return load_int64_le(hash.data() + 12);
}

RsaPublicKey make_rsa_public_key(ByteView modulus, ByteView exponent) {
  const detail::Bignum n = detail::bignum_from_bytes(modulus);
  if (BN_num_bits(n.get()) != static_cast<int>(kModulusBytes * 8)) {
    throw Error("The RSA key's modulus is not 2048 bits long");
  }
  // TL carries n without leading zeros; so does the fingerprint.
  RsaPublicKey key;
  key.modulus = Bytes(modulus.end() - kModulusBytes, modulus.end());
  key.exponent = Bytes(exponent.begin(), exponent.end());
  key.fingerprint = rsa_key_fingerprint(key.modulus, key.exponent);
  return key;
}

RsaPublicKey parse_rsa_public_key(std::string_view pem) {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, DecoderDeleter> decoder(OSSL_DECODER_CTX_new_for_pkey(
      &raw, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
  if (!decoder) throw_openssl_error("Cannot set up a PEM decoder");
  const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
  std::size_t length = pem.size();
  if (OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || raw == nullptr) {
    throw_openssl_error("The PEM text holds no RSA public key");
  }
  const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(raw);
  return make_rsa_public_key(bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N),
                             bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E));
}

Bytes rsa_pad_encrypt(ByteView data, const RsaPublicKey& key) {
  if (data.size() > kMaxData) {
    throw Error("RSA_PAD data of " + std::to_string(data.size()) +
                " bytes is longer than 144 bytes");
  }
  SecureBytes padded(kPaddedData);
  std::copy(data.begin(), data.end(), padded.begin());
  random_bytes(std::span<std::uint8_t>(padded).subspan(data.size()));

  const detail::Bignum n = detail::bignum_from_bytes(key.modulus);
  const std::uint8_t zero_iv[32] = {};
  for (;;) {
    SecretArray<32> temp_key;
    random_bytes(temp_key.span());
    // key_aes_encrypted = temp_key_xor (32) + aes_encrypted (224).
    SecureBytes block(kModulusBytes);
    const std::span<std::uint8_t> aes_part = std::span<std::uint8_t>(block).subspan(32);
    std::reverse_copy(padded.begin(), padded.end(), aes_part.begin());
    const Sha256Digest padded_hash = sha256({temp_key.span(), padded});
    std::copy(padded_hash.begin(), padded_hash.end(), aes_part.begin() + kPaddedData);
    aes_ige_encrypt(aes_part, temp_key.span(), AesIgeIv(zero_iv));
    const Sha256Digest aes_hash = sha256(aes_part);
    for (std::size_t i = 0; i < 32; ++i) block[i] = temp_key[i] ^ aes_hash[i];

    const detail::Bignum value = detail::bignum_from_bytes(block);
    if (BN_cmp(value.get(), n.get()) >= 0) continue;
    const SecureBytes encrypted = mod_pow(block, key.exponent, key.modulus);
    return Bytes(encrypted.begin(), encrypted.end());
  }
}

RsaKeyRing RsaKeyRing::telegram() {
  RsaKeyRing ring;
  Bytes modulus;
  for (std::size_t i = 0; i < kTelegramProductionModulusHex.size(); i += 2) {
    modulus.push_back(static_cast<std::uint8_t>(
        std::stoi(std::string(kTelegramProductionModulusHex.substr(i, 2)), nullptr, 16)));
  }
  const std::uint8_t exponent[] = {0x01, 0x00, 0x01};
  ring.add(make_rsa_public_key(modulus, exponent));
  return ring;
}

void RsaKeyRing::add(RsaPublicKey key) { keys_.push_back(std::move(key)); }

const RsaPublicKey* RsaKeyRing::find(std::span<const std::int64_t> server_fingerprints) const {
  for (std::int64_t fingerprint : server_fingerprints) {
    for (const RsaPublicKey& key : keys_) {
      if (key.fingerprint == fingerprint) return &key;
    }
  }
  return nullptr;
}

}  // namespace mtproto::crypto
