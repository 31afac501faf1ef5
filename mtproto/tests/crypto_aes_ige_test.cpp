#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>

#include "crypto_test_support.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"

namespace mtproto::crypto {
namespace {

using testing::from_hex;
using testing::HexFixture;

// The textbook IGE definition over OpenSSL's raw AES block, for any key size.
// Checked against the published vectors below (which are AES-128), it then
// serves as the yardstick for the library's AES-256 paths.
Bytes reference_ige(ByteView data, ByteView key, ByteView iv, bool encrypt) {
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  EVP_CipherInit_ex2(context.get(), cipher, key.data(), nullptr, encrypt, nullptr);
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  Bytes chain_a(iv.begin(), iv.begin() + 16);  // previous output-side block
  Bytes chain_b(iv.begin() + 16, iv.end());    // previous input-side block
  if (!encrypt) std::swap(chain_a, chain_b);
  Bytes out;
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    Bytes input(data.begin() + offset, data.begin() + offset + 16);
    Bytes block(16);
    for (int i = 0; i < 16; ++i) block[i] = input[i] ^ chain_a[i];
    int written = 0;
    EVP_CipherUpdate(context.get(), block.data(), &written, block.data(), 16);
    for (int i = 0; i < 16; ++i) block[i] ^= chain_b[i];
    out.insert(out.end(), block.begin(), block.end());
    chain_a = block;
    chain_b = input;
  }
  return out;
}

TEST(AesIgeReference, MatchesThePublishedIgeVectors) {
  // The vectors that came with IGE's introduction into OpenSSL (AES-128).
  struct Vector {
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"000102030405060708090A0B0C0D0E0F",
       "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
       "0000000000000000000000000000000000000000000000000000000000000000",
       "1A8519A6557BE652E9DA8E43DA4EF4453CF456B4CA488AA383C79C98B34797CB"},
      {"5468697320697320616E20696D706C65",
       "6D656E746174696F6E206F6620494745206D6F646520666F72204F70656E5353",
       "99706487A1CDE613BC6DE0B6F24B1C7AA448C8B9C3403E3467A8CAD89340F53B",
       "4C2E204C6574277320686F70652042656E20676F74206974207269676874210A"},
  };
  for (const Vector& v : vectors) {
    const Bytes key = from_hex(v.key), iv = from_hex(v.iv);
    EXPECT_EQ(reference_ige(from_hex(v.plain), key, iv, true), from_hex(v.cipher)) << v.key;
    EXPECT_EQ(reference_ige(from_hex(v.cipher), key, iv, false), from_hex(v.plain)) << v.key;
  }
}

using IgeRaw = void (*)(std::span<std::uint8_t>, AesKey, AesIgeIv);
using IgeFunction = std::function<void(std::span<std::uint8_t>, AesKey, AesIgeIv)>;

struct Backend {
  const char* name;
  IgeFunction encrypt;
  IgeFunction decrypt;
};

std::vector<Backend> backends() {
  std::vector<Backend> list = {
      {"dispatch", static_cast<IgeRaw>(aes_ige_encrypt), static_cast<IgeRaw>(aes_ige_decrypt)},
      {"evp", detail::aes_ige_encrypt_evp, detail::aes_ige_decrypt_evp},
  };
#ifdef MTPROTO_CRYPTO_HAVE_AES_NI
  if (detail::cpu_has_aes_ni()) {
    list.push_back({"aes-ni", detail::aes_ige_encrypt_aes_ni, detail::aes_ige_decrypt_aes_ni});
  }
#endif
  return list;
}

TEST(AesIge, DecryptsAndEncryptsTheAuthKeySample) {
  // AES-256-IGE as used in the published key exchange: the server's answer
  // decrypts to SHA1(answer) + answer + padding, and the client's inner data
  // encrypts to the published bytes.
  const HexFixture sample("auth_key_sample.txt");
  const Bytes key = sample["tmp_aes_key"], iv = sample["tmp_aes_iv"];
  const AesKey key_span(key.data(), 32);
  const AesIgeIv iv_span(iv.data(), 32);
  Bytes client_plain = sample["client_dh_inner_data"];
  const Sha1Digest hash = sha1(client_plain);
  client_plain.insert(client_plain.begin(), hash.begin(), hash.end());
  const Bytes padding = sample["client_dh_padding"];
  client_plain.insert(client_plain.end(), padding.begin(), padding.end());
  for (const Backend& backend : backends()) {
    Bytes answer = sample["encrypted_answer"];
    backend.decrypt(answer, key_span, iv_span);
    EXPECT_EQ(answer, sample["answer_with_hash"]) << backend.name;

    Bytes client = client_plain;
    backend.encrypt(client, key_span, iv_span);
    EXPECT_EQ(client, sample["client_dh_encrypted"]) << backend.name;
  }
}

TEST(AesIge, EveryBackendAgreesWithTheReferenceOnRandomData) {
  for (std::size_t blocks : {0u, 1u, 2u, 7u, 64u, 4097u}) {
    const Bytes key = random_bytes(32), iv = random_bytes(32);
    const Bytes plain = random_bytes(blocks * 16);
    const Bytes cipher = reference_ige(plain, key, iv, true);
    for (const Backend& backend : backends()) {
      Bytes data = plain;
      backend.encrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32));
      EXPECT_EQ(data, cipher) << backend.name << " blocks=" << blocks;
      backend.decrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32));
      EXPECT_EQ(data, plain) << backend.name << " blocks=" << blocks;
    }
  }
}

TEST(AesIge, RefusesPartialBlocks) {
  const Bytes key(32), iv(32);
  for (std::size_t size : {1u, 15u, 17u, 100u}) {
    Bytes data(size);
    EXPECT_THROW(aes_ige_encrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32)), Error);
    EXPECT_THROW(aes_ige_decrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32)), Error);
  }
}

}  // namespace
}  // namespace mtproto::crypto
