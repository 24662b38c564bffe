// The kernels are written once (kernels.inc) against a few vector
// primitives, and compiled here three times: with SSE2 primitives for any
// x86-64 processor, and with AVX2 and AVX-512 primitives in blocks built for
// those. Every primitive set lives in its own namespace, so nothing compiled
// for a wider set can be picked by the linker for a narrower one.
#include "imaging/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace lumikado::simd {

namespace {

// (s * 7282) >> 16 is s div 9 for every box sum s of nine bytes.
constexpr uint16_t kDivideBy9 = 7282;
static_assert([] {
  for (uint32_t s = 0; s <= 9 * 255; ++s)
    if ((s * kDivideBy9) >> 16 != s / 9) return false;
  return true;
}());

namespace sse2 {

constexpr int N = 4;           // floats in a vector
constexpr size_t kBlock = 16;  // bytes in a byte vector: 4 N
using F = __m128;
using I = __m128i;

inline F LoadF(const float* p) { return _mm_loadu_ps(p); }
inline void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
inline F Splat(float x) { return _mm_set1_ps(x); }
inline F Add(F a, F b) { return _mm_add_ps(a, b); }
inline F Sub(F a, F b) { return _mm_sub_ps(a, b); }
inline F Mul(F a, F b) { return _mm_mul_ps(a, b); }
inline F Max(F a, F b) { return _mm_max_ps(a, b); }
inline F Abs(F a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// Bit j is set when a[j] > b[j].
inline uint32_t GreaterMask(F a, F b) {
  return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(a, b)));
}
// To the nearest integer, halves to even (the processor's rounding mode).
inline I RoundToInt(F a) { return _mm_cvtps_epi32(a); }
inline F ToFloat(I a) { return _mm_cvtepi32_ps(a); }

inline I LoadB(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
inline void StoreB(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
inline I SplatB(uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
inline I AddSatB(I a, I b) { return _mm_adds_epu8(a, b); }
inline I SubSatB(I a, I b) { return _mm_subs_epu8(a, b); }

// kBlock bytes as four float vectors, in order.
inline void LoadBytesAsFloats(const uint8_t* p, F f[4]) {
  const I zero = _mm_setzero_si128();
  I b = LoadB(p);
  I lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
  f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
  f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
  f[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
  f[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
}
// Four vectors of integers from 0 to 255 as bytes, in order.
inline I PackBytes(const I r[4]) {
  return _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
}

// 16-bit lanes: kBlock bytes widen into two vectors of them.
inline void LoadWide(const uint8_t* p, I& lo, I& hi) {
  const I zero = _mm_setzero_si128(), b = LoadB(p);
  lo = _mm_unpacklo_epi8(b, zero);
  hi = _mm_unpackhi_epi8(b, zero);
}
inline I NarrowW(I lo, I hi) { return _mm_packus_epi16(lo, hi); }  // clamps to 0..255
inline I LoadW(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
inline void StoreW(uint16_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
inline I SplatW(uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
inline I AddW(I a, I b) { return _mm_add_epi16(a, b); }
inline I SubW(I a, I b) { return _mm_sub_epi16(a, b); }
inline I SubSatW(I a, I b) { return _mm_subs_epu16(a, b); }
inline I MulHiW(I a, I b) { return _mm_mulhi_epu16(a, b); }
inline I MulLoW(I a, I b) { return _mm_mullo_epi16(a, b); }
inline I AndW(I a, I b) { return _mm_and_si128(a, b); }
template <int S>
inline I ShiftRightW(I a) {
  return _mm_srai_epi16(a, S);
}

void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps,
                bool /*adjacent*/, float* out, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    const float* src = in + first3[x];
    const float* w = w4 + WeightIndex(x, taps, 0);
    F acc = Mul(LoadF(src), LoadF(w));
    for (int k = 1; k < taps; ++k) acc = Add(acc, Mul(LoadF(src + 3 * k), LoadF(w + 16 * k)));
    StoreF(out + 3 * x, acc);
  }
}

#include "imaging/kernels.inc"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace avx2 {

constexpr int N = 8;
constexpr size_t kBlock = 32;
using F = __m256;
using I = __m256i;

inline F LoadF(const float* p) { return _mm256_loadu_ps(p); }
inline void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
inline F Splat(float x) { return _mm256_set1_ps(x); }
inline F Add(F a, F b) { return _mm256_add_ps(a, b); }
inline F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
inline F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
inline F Max(F a, F b) { return _mm256_max_ps(a, b); }
inline F Abs(F a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
inline uint32_t GreaterMask(F a, F b) {
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_GT_OQ)));
}
inline I RoundToInt(F a) { return _mm256_cvtps_epi32(a); }
inline F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }

inline I LoadB(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
inline void StoreB(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
inline I SplatB(uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
inline I AddSatB(I a, I b) { return _mm256_adds_epu8(a, b); }
inline I SubSatB(I a, I b) { return _mm256_subs_epu8(a, b); }

inline void LoadBytesAsFloats(const uint8_t* p, F f[4]) {
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * j));
    f[j] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight));
  }
}
inline I PackBytes(const I r[4]) {
  // The packs work within 128-bit halves; the permutation puts the four
  // bytes of every 32-bit group back in order.
  I packed = _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

inline void LoadWide(const uint8_t* p, I& lo, I& hi) {
  lo = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  hi = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
}
inline I NarrowW(I lo, I hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }
inline I LoadW(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
inline void StoreW(uint16_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
inline I SplatW(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
inline I AddW(I a, I b) { return _mm256_add_epi16(a, b); }
inline I SubW(I a, I b) { return _mm256_sub_epi16(a, b); }
inline I SubSatW(I a, I b) { return _mm256_subs_epu16(a, b); }
inline I MulHiW(I a, I b) { return _mm256_mulhi_epu16(a, b); }
inline I MulLoW(I a, I b) { return _mm256_mullo_epi16(a, b); }
inline I AndW(I a, I b) { return _mm256_and_si256(a, b); }
template <int S>
inline I ShiftRightW(I a) {
  return _mm256_srai_epi16(a, S);
}

// The sum of one pair of pixels whose second one starts at the first one's
// start or a pixel after it: one load of eight floats holds both, and
// `order` moves the second one into the upper half. A kTaps of 0 takes the
// number of taps at run time.
template <int kTaps>
inline F AdjacentPair(const float* a, I order, const float* w, int taps) {
  const int n = kTaps ? kTaps : taps;
  F acc = Mul(_mm256_permutevar8x32_ps(LoadF(a), order), LoadF(w));
  for (int k = 1; k < n; ++k)
    acc = Add(acc, Mul(_mm256_permutevar8x32_ps(LoadF(a + 3 * k), order), LoadF(w + 16 * k)));
  return acc;
}

// Two pixels at a time: the lower half of a vector works on pixel x, the
// upper half on pixel x + 1.
void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps, bool adjacent,
                float* out, int32_t count) {
  int32_t x = 0;
  if (adjacent) {
    alignas(32) static const int32_t kOrders[2][8] = {{0, 1, 2, 3, 0, 1, 2, 3},
                                                      {0, 1, 2, 3, 3, 4, 5, 6}};
    auto pairs = [&](auto fixed_taps) {
      for (; x + 1 < count; x += 2) {
        const bool next = first3[x + 1] != first3[x];
        const I order = _mm256_load_si256(reinterpret_cast<const I*>(kOrders[next]));
        const F acc = AdjacentPair<decltype(fixed_taps)::value>(in + first3[x], order,
                                                                w4 + WeightIndex(x, taps, 0), taps);
        _mm_storeu_ps(out + 3 * x, _mm256_castps256_ps128(acc));
        _mm_storeu_ps(out + 3 * x + 3, _mm256_extractf128_ps(acc, 1));
      }
    };
    // Enlargements take two or three taps.
    if (taps == 2) {
      pairs(std::integral_constant<int, 2>());
    } else if (taps == 3) {
      pairs(std::integral_constant<int, 3>());
    } else {
      pairs(std::integral_constant<int, 0>());
    }
  }
  for (; x + 1 < count; x += 2) {
    const float* a = in + first3[x];
    const float* b = in + first3[x + 1];
    const float* w = w4 + WeightIndex(x, taps, 0);
    F acc = Mul(_mm256_set_m128(_mm_loadu_ps(b), _mm_loadu_ps(a)), LoadF(w));
    for (int k = 1; k < taps; ++k) {
      F v = _mm256_set_m128(_mm_loadu_ps(b + 3 * k), _mm_loadu_ps(a + 3 * k));
      acc = Add(acc, Mul(v, LoadF(w + 16 * k)));
    }
    _mm_storeu_ps(out + 3 * x, _mm256_castps256_ps128(acc));
    _mm_storeu_ps(out + 3 * x + 3, _mm256_extractf128_ps(acc, 1));
  }
  if (x < count) {
    const float* a = in + first3[x];
    const float* w = w4 + WeightIndex(x, taps, 0);
    __m128 acc = _mm_mul_ps(_mm_loadu_ps(a), _mm_loadu_ps(w));
    for (int k = 1; k < taps; ++k)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(a + 3 * k), _mm_loadu_ps(w + 16 * k)));
    _mm_storeu_ps(out + 3 * x, acc);
  }
}

#include "imaging/kernels.inc"

}  // namespace avx2

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
// GCC 12's own AVX-512 intrinsics start from deliberately undefined vectors,
// which this warning takes for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace avx512 {

constexpr int N = 16;
constexpr size_t kBlock = 64;
using F = __m512;
using I = __m512i;

inline F LoadF(const float* p) { return _mm512_loadu_ps(p); }
inline void StoreF(float* p, F v) { _mm512_storeu_ps(p, v); }
inline F Splat(float x) { return _mm512_set1_ps(x); }
inline F Add(F a, F b) { return _mm512_add_ps(a, b); }
inline F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
inline F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
inline F Max(F a, F b) { return _mm512_max_ps(a, b); }
inline F Abs(F a) { return _mm512_abs_ps(a); }
inline uint32_t GreaterMask(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
inline I RoundToInt(F a) { return _mm512_cvtps_epi32(a); }
inline F ToFloat(I a) { return _mm512_cvtepi32_ps(a); }

inline I LoadB(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void StoreB(uint8_t* p, I v) { _mm512_storeu_si512(p, v); }
inline I SplatB(uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
inline I AddSatB(I a, I b) { return _mm512_adds_epu8(a, b); }
inline I SubSatB(I a, I b) { return _mm512_subs_epu8(a, b); }

inline void LoadBytesAsFloats(const uint8_t* p, F f[4]) {
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
    f[j] = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(sixteen));
  }
}
inline I PackBytes(const I r[4]) {
  // As with AVX2, the packs work within 128-bit quarters.
  I packed = _mm512_packus_epi16(_mm512_packs_epi32(r[0], r[1]), _mm512_packs_epi32(r[2], r[3]));
  return _mm512_permutexvar_epi32(
      _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), packed);
}

inline void LoadWide(const uint8_t* p, I& lo, I& hi) {
  lo = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  hi = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
}
inline I NarrowW(I lo, I hi) {
  return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                  _mm512_packus_epi16(lo, hi));
}
inline I LoadW(const uint16_t* p) { return _mm512_loadu_si512(p); }
inline void StoreW(uint16_t* p, I v) { _mm512_storeu_si512(p, v); }
inline I SplatW(uint16_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
inline I AddW(I a, I b) { return _mm512_add_epi16(a, b); }
inline I SubW(I a, I b) { return _mm512_sub_epi16(a, b); }
inline I SubSatW(I a, I b) { return _mm512_subs_epu16(a, b); }
inline I MulHiW(I a, I b) { return _mm512_mulhi_epu16(a, b); }
inline I MulLoW(I a, I b) { return _mm512_mullo_epi16(a, b); }
inline I AndW(I a, I b) { return _mm512_and_si512(a, b); }
template <int S>
inline I ShiftRightW(I a) {
  return _mm512_srai_epi16(a, S);
}

// Four pixels at a time, each in a quarter of a vector. When no pixel starts
// more than one pixel after the one before it, one load of sixteen floats
// holds all four, and a permutation gives each its quarter.
void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps, bool adjacent,
                float* out, int32_t count) {
  int32_t x = 0;
  if (adjacent) {
    const I quarter = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const I lane = _mm512_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    const I pack = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    auto quads = [&](auto fixed_taps) {
      const int n = decltype(fixed_taps)::value ? decltype(fixed_taps)::value : taps;
      // The weights of the four pixels follow one another, 16 n floats a quad.
      for (const float* w = w4; x + 3 < count; x += 4, w += 16 * n) {
        const __m128i starts =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first3 + x)),
                          _mm_set1_epi32(first3[x]));
        const I order = _mm512_add_epi32(
            _mm512_permutexvar_epi32(quarter, _mm512_castsi128_si512(starts)), lane);
        const float* a = in + first3[x];
        F acc = Mul(_mm512_permutexvar_ps(order, LoadF(a)), LoadF(w));
        for (int k = 1; k < n; ++k)
          acc = Add(acc, Mul(_mm512_permutexvar_ps(order, LoadF(a + 3 * k)), LoadF(w + 16 * k)));
        // Sixteen floats for twelve: the next quad's store covers the rest.
        StoreF(out + 3 * x, _mm512_permutexvar_ps(pack, acc));
      }
    };
    // Enlargements take two or three taps.
    if (taps == 2) {
      quads(std::integral_constant<int, 2>());
    } else if (taps == 3) {
      quads(std::integral_constant<int, 3>());
    } else {
      quads(std::integral_constant<int, 0>());
    }
  }
  // The rest, or every pixel of a reduction, in pairs.
  avx2::Horizontal(in, first3 + x, w4 + WeightIndex(x, taps, 0), taps, adjacent, out + 3 * x,
                   count - x);
}

#include "imaging/kernels.inc"

}  // namespace avx512

#pragma GCC diagnostic pop
#pragma GCC pop_options

const Kernels kSse2{"SSE2",           sse2::VerticalBytes, sse2::Widen,  sse2::Horizontal,
                    sse2::RoundBytes, sse2::VerticalRound, sse2::Adjust, sse2::BoxRow};
const Kernels kAvx2{"AVX2",           avx2::VerticalBytes, avx2::Widen,  avx2::Horizontal,
                    avx2::RoundBytes, avx2::VerticalRound, avx2::Adjust, avx2::BoxRow};
const Kernels kAvx512{"AVX-512",          avx512::VerticalBytes, avx512::Widen,  avx512::Horizontal,
                      avx512::RoundBytes, avx512::VerticalRound, avx512::Adjust, avx512::BoxRow};

}  // namespace

const Kernels& Baseline() { return kSse2; }

const std::vector<const Kernels*>& Supported() {
  static const std::vector<const Kernels*> sets = [] {
    __builtin_cpu_init();
    std::vector<const Kernels*> v{&kSse2};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) v.push_back(&kAvx2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
      v.push_back(&kAvx512);
    return v;
  }();
  return sets;
}

const Kernels& Best() { return *Supported().back(); }

}  // namespace lumikado::simd
