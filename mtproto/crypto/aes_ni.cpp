// AES-IGE and AES-CTR on the AES-NI instructions. IGE is serial in both directions
// (each block needs the previous plaintext), so speed comes from keeping the chain's
// critical path short: the XOR with the previous plaintext or ciphertext is folded
// into the first and last round keys, leaving 14 AES rounds per block. CTR blocks are
// independent: eight go through the rounds together.
#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/crypto/aes_ige.h"

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "mtproto/crypto/secure_bytes.h"

#define MTPROTO_AES_NI __attribute__((target("aes,sse2")))

namespace mtproto::crypto::detail {

namespace {

constexpr int kRounds = 14;

// Round keys are secrets: wiped when the schedule leaves scope.
struct Schedule {
  __m128i keys[kRounds + 1];
  ~Schedule() { OPENSSL_cleanse(keys, sizeof(keys)); }
};

MTPROTO_AES_NI inline __m128i spread_words(__m128i word) {
  __m128i shifted = _mm_slli_si128(word, 4);
  word = _mm_xor_si128(word, shifted);
  shifted = _mm_slli_si128(shifted, 4);
  word = _mm_xor_si128(word, shifted);
  shifted = _mm_slli_si128(shifted, 4);
  return _mm_xor_si128(word, shifted);
}

// One step of the AES-256 key schedule: the even round key from the previous
// pair, with round constant Rcon.
template <int Rcon>
MTPROTO_AES_NI inline __m128i next_even_key(__m128i even, __m128i odd) {
  const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(odd, Rcon), 0xff);
  return _mm_xor_si128(spread_words(even), assist);
}

MTPROTO_AES_NI inline __m128i next_odd_key(__m128i even, __m128i odd) {
  const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0), 0xaa);
  return _mm_xor_si128(spread_words(odd), assist);
}

MTPROTO_AES_NI void expand_encryption_keys(AesKey key, __m128i* keys) {
  keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.data()));
  keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.data() + 16));
  keys[2] = next_even_key<0x01>(keys[0], keys[1]);
  keys[3] = next_odd_key(keys[2], keys[1]);
  keys[4] = next_even_key<0x02>(keys[2], keys[3]);
  keys[5] = next_odd_key(keys[4], keys[3]);
  keys[6] = next_even_key<0x04>(keys[4], keys[5]);
  keys[7] = next_odd_key(keys[6], keys[5]);
  keys[8] = next_even_key<0x08>(keys[6], keys[7]);
  keys[9] = next_odd_key(keys[8], keys[7]);
  keys[10] = next_even_key<0x10>(keys[8], keys[9]);
  keys[11] = next_odd_key(keys[10], keys[9]);
  keys[12] = next_even_key<0x20>(keys[10], keys[11]);
  keys[13] = next_odd_key(keys[12], keys[11]);
  keys[14] = next_even_key<0x40>(keys[12], keys[13]);
}

// The equivalent inverse cipher's schedule: reversed, inner keys through InvMixColumns.
MTPROTO_AES_NI void expand_decryption_keys(AesKey key, __m128i* keys) {
  Schedule encryption;
  expand_encryption_keys(key, encryption.keys);
  keys[0] = encryption.keys[kRounds];
  for (int i = 1; i < kRounds; ++i) keys[i] = _mm_aesimc_si128(encryption.keys[kRounds - i]);
  keys[kRounds] = encryption.keys[0];
}

MTPROTO_AES_NI inline __m128i load(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

MTPROTO_AES_NI inline void store(std::uint8_t* bytes, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

inline std::uint64_t load_u64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

inline void store_u64(std::uint8_t* bytes, std::uint64_t value) {
  std::memcpy(bytes, &value, sizeof(value));
}

MTPROTO_AES_NI inline __m128i counter_block(std::uint64_t high, std::uint64_t low) {
  return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)),
                        static_cast<long long>(__builtin_bswap64(high)));
}

}  // namespace

bool cpu_has_aes_ni() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
}

// c_i = E(p_i ^ c_{i-1}) ^ p_{i-1}
MTPROTO_AES_NI void aes_ige_encrypt_aes_ni(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  Schedule schedule;
  const __m128i* k = schedule.keys;
  expand_encryption_keys(key, schedule.keys);
  __m128i previous_cipher = load(iv.data());
  __m128i previous_plain = load(iv.data() + 16);
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    std::uint8_t* chunk = data.data() + offset;
    const __m128i plain = load(chunk);
    // plain ^ k[0] does not wait for the previous block; only one XOR does.
    __m128i state = _mm_xor_si128(_mm_xor_si128(plain, k[0]), previous_cipher);
    for (int round = 1; round < kRounds; ++round) state = _mm_aesenc_si128(state, k[round]);
    previous_cipher = _mm_aesenclast_si128(state, _mm_xor_si128(k[kRounds], previous_plain));
    previous_plain = plain;
    store(chunk, previous_cipher);
  }
}

// p_i = D(c_i ^ p_{i-1}) ^ c_{i-1}
MTPROTO_AES_NI void aes_ige_decrypt_aes_ni(std::span<std::uint8_t> data, AesKey key, AesIgeIv iv) {
  Schedule schedule;
  const __m128i* k = schedule.keys;
  expand_decryption_keys(key, schedule.keys);
  __m128i previous_cipher = load(iv.data());
  __m128i previous_plain = load(iv.data() + 16);
  for (std::size_t offset = 0; offset < data.size(); offset += 16) {
    std::uint8_t* chunk = data.data() + offset;
    const __m128i cipher = load(chunk);
    __m128i state = _mm_xor_si128(_mm_xor_si128(cipher, k[0]), previous_plain);
    for (int round = 1; round < kRounds; ++round) state = _mm_aesdec_si128(state, k[round]);
    previous_plain = _mm_aesdeclast_si128(state, _mm_xor_si128(k[kRounds], previous_cipher));
    previous_cipher = cipher;
    store(chunk, previous_plain);
  }
}

MTPROTO_AES_NI void aes256_expand_key_aes_ni(std::span<const std::uint8_t, 32> key,
                                             std::span<std::uint8_t, 240> round_keys) {
  Schedule schedule;
  expand_encryption_keys(key, schedule.keys);
  for (int i = 0; i <= kRounds; ++i) store(round_keys.data() + 16 * i, schedule.keys[i]);
}

MTPROTO_AES_NI void aes_ctr_xor_blocks_aes_ni(std::span<const std::uint8_t, 240> round_keys,
                                              std::span<std::uint8_t, 16> counter,
                                              std::span<std::uint8_t> data) {
  Schedule schedule;
  const __m128i* k = schedule.keys;
  for (int i = 0; i <= kRounds; ++i) schedule.keys[i] = load(round_keys.data() + 16 * i);
  // The counter is one 128-bit big-endian number.
  std::uint64_t high = __builtin_bswap64(load_u64(counter.data()));
  std::uint64_t low = __builtin_bswap64(load_u64(counter.data() + 8));
  constexpr std::size_t kLanes = 8;
  std::size_t offset = 0;
  while (data.size() - offset >= 16) {
    const std::size_t lanes = std::min(kLanes, (data.size() - offset) / 16);
    __m128i state[kLanes];
    for (std::size_t i = 0; i < lanes; ++i) {
      state[i] = _mm_xor_si128(counter_block(high, low), k[0]);
      if (++low == 0) ++high;
    }
    for (int round = 1; round < kRounds; ++round) {
      for (std::size_t i = 0; i < lanes; ++i) state[i] = _mm_aesenc_si128(state[i], k[round]);
    }
    for (std::size_t i = 0; i < lanes; ++i) {
      std::uint8_t* block = data.data() + offset + 16 * i;
      store(block, _mm_xor_si128(load(block), _mm_aesenclast_si128(state[i], k[kRounds])));
    }
    offset += 16 * lanes;
  }
  store_u64(counter.data(), __builtin_bswap64(high));
  store_u64(counter.data() + 8, __builtin_bswap64(low));
}

}  // namespace mtproto::crypto::detail

#endif  // MTPROTO_CRYPTO_HAVE_AES_NI
