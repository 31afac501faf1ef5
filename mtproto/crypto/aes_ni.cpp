// AES-IGE and AES-CTR on the AES-NI instructions. IGE is serial in both directions
// (each block needs the previous plaintext), so speed comes from keeping the chain's
// critical path short: the XOR with the previous plaintext or ciphertext is folded
// into the first and last round keys, leaving 14 AES rounds per block. CTR blocks are
// independent: eight go through the rounds together.
#include "mtproto/crypto/aes_ctr.h"
#include "mtproto/crypto/aes_ige.h"

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI

#include <cpuid.h>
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
  std::size_t offset = 0;
  // Eight blocks at a time, a count the compiler unrolls so the states stay in registers.
  constexpr std::size_t kLanes = 8;
  for (; data.size() - offset >= 16 * kLanes; offset += 16 * kLanes) {
    __m128i state[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) {
      state[i] = _mm_xor_si128(counter_block(high, low), k[0]);
      if (++low == 0) ++high;
    }
    for (int round = 1; round < kRounds; ++round) {
      for (std::size_t i = 0; i < kLanes; ++i) state[i] = _mm_aesenc_si128(state[i], k[round]);
    }
    for (std::size_t i = 0; i < kLanes; ++i) {
      std::uint8_t* block = data.data() + offset + 16 * i;
      store(block, _mm_xor_si128(load(block), _mm_aesenclast_si128(state[i], k[kRounds])));
    }
  }
  for (; data.size() - offset >= 16; offset += 16) {
    __m128i state = _mm_xor_si128(counter_block(high, low), k[0]);
    if (++low == 0) ++high;
    for (int round = 1; round < kRounds; ++round) state = _mm_aesenc_si128(state, k[round]);
    std::uint8_t* block = data.data() + offset;
    store(block, _mm_xor_si128(load(block), _mm_aesenclast_si128(state, k[kRounds])));
  }
  store_u64(counter.data(), __builtin_bswap64(high));
  store_u64(counter.data() + 8, __builtin_bswap64(low));
}

namespace {

#define MTPROTO_AES_SHA __attribute__((target("aes,sha,sse4.1,ssse3")))

alignas(16) constexpr std::uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// SHA-256 state in the register layout of the SHA instructions: ABEF and CDGH.
struct Sha256State {
  __m128i abef;
  __m128i cdgh;
};

MTPROTO_AES_SHA Sha256State sha256_initial_state() {
  const __m128i abcd = _mm_set_epi32(static_cast<int>(0xa54ff53a), 0x3c6ef372,
                                     static_cast<int>(0xbb67ae85), 0x6a09e667);
  const __m128i efgh =
      _mm_set_epi32(0x5be0cd19, 0x1f83d9ab, static_cast<int>(0x9b05688c), 0x510e527f);
  const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
  const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
  return {_mm_alignr_epi8(badc, hgfe, 8), _mm_blend_epi16(hgfe, badc, 0xf0)};
}

// One 64-byte block being hashed: sixteen groups of four rounds, the message schedule
// four words at a time. The groups can be run a few at a time, between other work.
struct Sha256Block {
  MTPROTO_AES_SHA Sha256Block(const Sha256State& state, const std::uint8_t* block_in)
      : abef(state.abef), cdgh(state.cdgh), block(block_in) {}

  template <int First, int Last>
  MTPROTO_AES_SHA inline void run_groups() {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    for (int group = First; group < Last; ++group) {
      if (group < 4) w[group] = _mm_shuffle_epi8(load(block + 16 * group), byte_swap);
      __m128i words = _mm_add_epi32(
          w[group % 4],
          _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      if (group >= 3 && group <= 14) {
        __m128i& next = w[(group + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[group % 4], w[(group + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, w[group % 4]);
      }
      words = _mm_shuffle_epi32(words, 0x0e);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
      if (group >= 1 && group <= 12) {
        w[(group + 3) % 4] = _mm_sha256msg1_epu32(w[(group + 3) % 4], w[group % 4]);
      }
    }
  }

  // After all sixteen groups.
  MTPROTO_AES_SHA void add_to(Sha256State& state) const {
    state.abef = _mm_add_epi32(state.abef, abef);
    state.cdgh = _mm_add_epi32(state.cdgh, cdgh);
  }

  __m128i abef;
  __m128i cdgh;
  __m128i w[4];
  const std::uint8_t* block;
};

MTPROTO_AES_SHA inline void sha256_block(Sha256State& state, const std::uint8_t* block) {
  Sha256Block work(state, block);
  work.run_groups<0, 16>();
  work.add_to(state);
}

// One IGE decryption step: p_i = D(c_i ^ p_{i-1}) ^ c_{i-1}.
MTPROTO_AES_SHA inline void ige_decrypt_block(const __m128i* k, std::uint8_t* chunk,
                                              __m128i& previous_cipher, __m128i& previous_plain) {
  const __m128i cipher = load(chunk);
  __m128i state = _mm_xor_si128(_mm_xor_si128(cipher, k[0]), previous_plain);
  for (int round = 1; round < kRounds; ++round) state = _mm_aesdec_si128(state, k[round]);
  previous_plain = _mm_aesdeclast_si128(state, _mm_xor_si128(k[kRounds], previous_cipher));
  previous_cipher = cipher;
  store(chunk, previous_plain);
}

MTPROTO_AES_SHA std::array<std::uint8_t, 32> sha256_digest(const Sha256State& state) {
  const __m128i feba = _mm_shuffle_epi32(state.abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(state.cdgh, 0xb1);
  const __m128i dcba = _mm_blend_epi16(feba, dchg, 0xf0);
  const __m128i hgfe = _mm_alignr_epi8(dchg, feba, 8);
  // The words big-endian: A first.
  const __m128i word_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  std::array<std::uint8_t, 32> digest;
  store(digest.data(), _mm_shuffle_epi8(dcba, word_swap));
  store(digest.data() + 16, _mm_shuffle_epi8(hgfe, word_swap));
  return digest;
}

// The SHA extensions are asked of CPUID (leaf 7, EBX) directly: Clang before 15 knows no "sha"
// for __builtin_cpu_supports.
bool cpu_has_sha() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_SHA) != 0;
}

}  // namespace

bool cpu_has_aes_ni_and_sha() {
  __builtin_cpu_init();
  return cpu_has_aes_ni() && cpu_has_sha() && __builtin_cpu_supports("sse4.1") &&
         __builtin_cpu_supports("ssse3");
}

MTPROTO_AES_SHA std::array<std::uint8_t, 32> aes_ige_decrypt_sha256_x86(
    std::span<std::uint8_t> data, AesKey key, AesIgeIv iv,
    std::span<const std::uint8_t, 32> prefix) {
  Schedule schedule;
  const __m128i* k = schedule.keys;
  expand_decryption_keys(key, schedule.keys);
  __m128i previous_cipher = load(iv.data());
  __m128i previous_plain = load(iv.data() + 16);
  Sha256State hash = sha256_initial_state();

  // The hash runs 32 bytes behind the data (the prefix comes first): its block n is the
  // data from 64n - 32 to 64n + 32, complete once the data's block group n is decrypted.
  SecretArray<64> first;
  std::copy(prefix.begin(), prefix.end(), first.data());
  const std::size_t groups = data.size() / 64;
  for (std::size_t group = 0; group <= groups; ++group) {
    std::uint8_t* at = data.data() + 64 * group;
    if (group == 0 || group == groups) {
      // The first group has no hash block ready; the last may be short.
      for (std::uint8_t* end = data.data() + std::min(data.size(), 64 * group + 64); at < end;
           at += 16) {
        ige_decrypt_block(k, at, previous_cipher, previous_plain);
      }
      if (group == 0) continue;
    }
    // The hash block that the groups before completed, its rounds set between this
    // group's blocks, whose chain they do not wait on.
    if (group == 1) std::copy_n(data.data(), 32, first.data() + 32);
    Sha256Block work(hash, group == 1 ? first.data() : data.data() + 64 * group - 96);
    if (group == groups) {
      work.run_groups<0, 16>();
    } else {
      ige_decrypt_block(k, at, previous_cipher, previous_plain);
      work.run_groups<0, 4>();
      ige_decrypt_block(k, at + 16, previous_cipher, previous_plain);
      work.run_groups<4, 8>();
      ige_decrypt_block(k, at + 32, previous_cipher, previous_plain);
      work.run_groups<8, 12>();
      ige_decrypt_block(k, at + 48, previous_cipher, previous_plain);
      work.run_groups<12, 16>();
    }
    work.add_to(hash);
  }

  // The tail after the last whole hash block, then SHA-256's padding: 0x80, zeros and
  // the length in bits, big-endian.
  const std::size_t total = prefix.size() + data.size();
  const std::size_t hashed = 64 * groups;
  SecretArray<128> tail;
  const std::size_t tail_size = total - hashed;
  if (hashed == 0) {
    std::copy(prefix.begin(), prefix.end(), tail.data());
    std::copy(data.begin(), data.end(), tail.data() + 32);
  } else {
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(hashed - 32), data.end(), tail.data());
  }
  tail[tail_size] = 0x80;
  const std::size_t padded = tail_size + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(total) * 8;
  for (int i = 0; i < 8; ++i) tail[padded - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t offset = 0; offset < padded; offset += 64)
    sha256_block(hash, tail.data() + offset);
  return sha256_digest(hash);
}

}  // namespace mtproto::crypto::detail

#endif  // MTPROTO_CRYPTO_HAVE_AES_NI
