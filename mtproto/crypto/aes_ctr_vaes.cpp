// AES-CTR on the vector AES instructions: each instruction runs a round on two blocks at
// once, which doubles what the 128-bit AES-NI path gets through per cycle. Every received
// byte passes through the transport's key stream, so this is a share of each download.
#include "mtproto/crypto/aes_ctr.h"

#ifdef MTPROTO_CRYPTO_HAVE_AES_NI

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "mtproto/crypto/secure_bytes.h"

#define MTPROTO_VAES __attribute__((target("vaes,avx2,aes,sse2")))

namespace mtproto::crypto::detail {

namespace {

constexpr int kRounds = 14;

// Round keys are secrets: wiped when the schedule leaves scope.
struct WideSchedule {
  __m256i keys[kRounds + 1];
  ~WideSchedule() { OPENSSL_cleanse(keys, sizeof(keys)); }
};

inline std::uint64_t load_u64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

inline void store_u64(std::uint8_t* bytes, std::uint64_t value) {
  std::memcpy(bytes, &value, sizeof(value));
}

// The counter is one 128-bit big-endian number, kept as two native halves.
struct Counter {
  std::uint64_t high;
  std::uint64_t low;

  MTPROTO_VAES __m128i take() {
    const __m128i block = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)),
                                         static_cast<long long>(__builtin_bswap64(high)));
    if (++low == 0) ++high;
    return block;
  }

  // The next two blocks, the first in the low lane.
  MTPROTO_VAES __m256i take_two() {
    const __m128i first = take();
    return _mm256_set_m128i(take(), first);
  }
};

}  // namespace

bool cpu_has_vaes() {
  __builtin_cpu_init();
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // CPUID leaf 7, ECX bit 9; AVX2 support includes the operating system's saving of the
  // 256-bit registers.
  const bool vaes = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_VAES) != 0;
  return vaes && __builtin_cpu_supports("avx2") && cpu_has_aes_ni();
}

MTPROTO_VAES void aes_ctr_xor_blocks_vaes(std::span<const std::uint8_t, 240> round_keys,
                                          std::span<std::uint8_t, 16> counter_bytes,
                                          std::span<std::uint8_t> data) {
  WideSchedule schedule;
  const __m256i* k = schedule.keys;
  for (int i = 0; i <= kRounds; ++i) {
    schedule.keys[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_keys.data() + 16 * i)));
  }
  Counter counter{__builtin_bswap64(load_u64(counter_bytes.data())),
                  __builtin_bswap64(load_u64(counter_bytes.data() + 8))};
  std::size_t offset = 0;
  // Sixteen blocks at a time in eight registers, enough to keep the AES units busy.
  constexpr std::size_t kLanes = 8;
  for (; data.size() - offset >= 32 * kLanes; offset += 32 * kLanes) {
    __m256i state[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) state[i] = _mm256_xor_si256(counter.take_two(), k[0]);
    for (int round = 1; round < kRounds; ++round) {
      for (std::size_t i = 0; i < kLanes; ++i) state[i] = _mm256_aesenc_epi128(state[i], k[round]);
    }
    for (std::size_t i = 0; i < kLanes; ++i) {
      auto* pair = reinterpret_cast<__m256i*>(data.data() + offset + 32 * i);
      const __m256i stream = _mm256_aesenclast_epi128(state[i], k[kRounds]);
      _mm256_storeu_si256(pair, _mm256_xor_si256(_mm256_loadu_si256(pair), stream));
    }
  }
  for (; data.size() - offset >= 16; offset += 16) {
    __m128i state = _mm_xor_si128(counter.take(), _mm256_castsi256_si128(k[0]));
    for (int round = 1; round < kRounds; ++round) {
      state = _mm_aesenc_si128(state, _mm256_castsi256_si128(k[round]));
    }
    auto* block = reinterpret_cast<__m128i*>(data.data() + offset);
    const __m128i stream = _mm_aesenclast_si128(state, _mm256_castsi256_si128(k[kRounds]));
    _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), stream));
  }
  store_u64(counter_bytes.data(), __builtin_bswap64(counter.high));
  store_u64(counter_bytes.data() + 8, __builtin_bswap64(counter.low));
}

}  // namespace mtproto::crypto::detail

#endif  // MTPROTO_CRYPTO_HAVE_AES_NI
