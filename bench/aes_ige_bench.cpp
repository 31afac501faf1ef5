// AES-256-IGE decryption of 1 MiB (the cost of every downloaded file chunk)
// against AES-256-CBC encryption of 1 MiB through OpenSSL's EVP, which is also
// serial per block and is what `openssl speed -evp aes-256-cbc` measures. The
// ratio of the two shows how close IGE gets to this machine's AES limit. The
// transport's AES-256-CTR key stream, which every received byte also passes
// through, is measured alongside.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>

#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/random.h"

namespace {

using mtproto::Bytes;
using namespace mtproto::crypto;

constexpr std::size_t kSize = 1 << 20;

template <void (*Decrypt)(std::span<std::uint8_t>, AesKey, AesIgeIv)>
void BM_AesIgeDecrypt(benchmark::State& state) {
  const Bytes key = random_bytes(32), iv = random_bytes(32);
  Bytes data = random_bytes(kSize);
  for (auto _ : state) {
    Decrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_AesIgeEncrypt(benchmark::State& state) {
  const Bytes key = random_bytes(32), iv = random_bytes(32);
  Bytes data = random_bytes(kSize);
  for (auto _ : state) {
    aes_ige_encrypt(data, AesKey(key.data(), 32), AesIgeIv(iv.data(), 32));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// The obfuscated transport's key stream, which every received byte passes through as well.
void BM_AesCtr(benchmark::State& state) {
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  Bytes data = random_bytes(kSize);
  AesCtr stream(std::span<const std::uint8_t, 32>(key.data(), 32),
                std::span<const std::uint8_t, 16>(iv.data(), 16));
  for (auto _ : state) {
    stream.apply(data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_EvpAesCbcEncrypt(benchmark::State& state) {
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  const Bytes plain = random_bytes(kSize);
  Bytes cipher(kSize + 16);
  std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cbc(
      EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr), EVP_CIPHER_free);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  for (auto _ : state) {
    int written = 0;
    EVP_EncryptInit_ex2(context.get(), cbc.get(), key.data(), iv.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_EncryptUpdate(context.get(), cipher.data(), &written, plain.data(),
                      static_cast<int>(kSize));
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_AesIgeDecrypt<aes_ige_decrypt>)->Name("aes_256_ige_decrypt_1MiB");
BENCHMARK(BM_AesIgeDecrypt<detail::aes_ige_decrypt_evp>)->Name("aes_256_ige_decrypt_1MiB_evp_path");
BENCHMARK(BM_AesIgeEncrypt)->Name("aes_256_ige_encrypt_1MiB");
BENCHMARK(BM_AesCtr)->Name("aes_256_ctr_1MiB");
BENCHMARK(BM_EvpAesCbcEncrypt)->Name("evp_aes_256_cbc_encrypt_1MiB");

BENCHMARK_MAIN();
