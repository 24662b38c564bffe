// The two passes of AreaResample in floats: the weighted sums down the
// columns and along the rows, the rounding that finds the values near a
// half, and the horizontal pass of an enlargement straight from the bytes.
// The sums add the same terms in the same order in every set; sets with
// fused multiply-adds use them where the code asks, which the resampler's
// error bound covers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels/resample_rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_RESAMPLE_ROWS_PLAIN
#define LUMIKADO_KERNELS_RESAMPLE_ROWS_PLAIN

#include <cmath>

// The plain loops, compiled once for any processor: the baseline and every
// vector kernel's tail.
namespace lumikado::simd::plain {

inline void VerticalBytes(const uint8_t* const* rows, const float* w, int taps, float* out,
                          size_t i, size_t n) {
  for (; i < n; ++i) {
    float s = static_cast<float>(rows[0][i]) * w[0];
    for (int k = 1; k < taps; ++k) s = s + static_cast<float>(rows[k][i]) * w[k];
    out[i] = s;
  }
}

inline void Widen(const uint8_t* in, float* out, size_t i, size_t n) {
  for (; i < n; ++i) out[i] = in[i];
}

inline void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps,
                       float* out, int32_t x, int32_t count) {
  for (; x < count; ++x) {
    const float* src = in + first3[x];
    const float* w = w4 + WeightIndex(x, taps, 0);
    for (int c = 0; c < 3; ++c) {
      float s = src[c] * w[0];
      for (int k = 1; k < taps; ++k) s = s + src[3 * k + c] * w[16 * k];
      out[3 * x + c] = s;
    }
  }
}

// A value x is near a half when |x - nearest integer| + margin x exceeds
// this: a half less what the rounding of that test itself may take away.
constexpr float kNearHalf = 0.5f - 0x1p-22f;

// Stores the nearest integer of a value from 0 to 255, halves to even (the
// processor's rounding mode, as the vector conversions use), and tells
// whether the value lies near a half.
inline bool RoundOne(float x, float margin, uint8_t* out) {
  const float r = std::nearbyint(x);
  *out = static_cast<uint8_t>(static_cast<int32_t>(r));
  return std::fabs(x - r) + margin * x > kNearHalf;
}

inline size_t RoundBytes(const float* v, size_t i, size_t n, float margin, uint8_t* out,
                         uint32_t* near, size_t found) {
  for (; i < n; ++i)
    if (RoundOne(v[i], margin, out + i)) near[found++] = static_cast<uint32_t>(i);
  return found;
}

inline size_t VerticalRound(const float* const* rows, const float* w, int taps, size_t i, size_t n,
                            float margin, uint8_t* out, uint32_t* near, size_t found) {
  for (; i < n; ++i) {
    float s = rows[0][i] * w[0];
    for (int k = 1; k < taps; ++k) s = s + rows[k][i] * w[k];
    if (RoundOne(s, margin, out + i)) near[found++] = static_cast<uint32_t>(i);
  }
  return found;
}

inline void SpreadBytes(const uint8_t* const* rows, int count, const int32_t* base,
                        const uint8_t* pick, const float* w, size_t stride, int taps,
                        float* const* out, size_t n) {
  for (int r = 0; r < count; ++r)
    for (size_t j = 0; j < n; ++j) {
      // Values past the last pixel pick 0x80, which the shuffle makes zero:
      // there is no byte to read for them.
      if (pick[4 * j] & 0x80) {
        out[r][j] = 0.0f;
        continue;
      }
      const uint8_t* p = rows[r] + base[j / 4] + pick[4 * j];
      float s = static_cast<float>(p[0]) * w[j];
      for (int k = 1; k < taps; ++k) s = s + static_cast<float>(p[3 * k]) * w[k * stride + j];
      out[r][j] = s;
    }
}

}  // namespace lumikado::simd::plain

#endif  // LUMIKADO_KERNELS_RESAMPLE_ROWS_PLAIN

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 intrinsics start from deliberately undefined vectors,
// which this warning takes for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "imaging/kernels/common-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lumikado::simd {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128

// No vector set: the plain loops.
void VerticalBytes(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
  plain::VerticalBytes(rows, w, taps, out, 0, n);
}
void Widen(const uint8_t* in, float* out, size_t n) { plain::Widen(in, out, 0, n); }
void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps,
                bool /*adjacent*/, float* out, int32_t count) {
  plain::Horizontal(in, first3, w4, taps, out, 0, count);
}
size_t RoundBytes(const float* v, size_t n, float margin, uint8_t* out, uint32_t* near) {
  return plain::RoundBytes(v, 0, n, margin, out, near, 0);
}
size_t VerticalRound(const float* const* rows, const float* w, int taps, size_t n, float margin,
                     uint8_t* out, uint32_t* near) {
  return plain::VerticalRound(rows, w, taps, 0, n, margin, out, near, 0);
}

#else

// The rows are read side by side, a stream each; asking for them a little
// ahead keeps the memory busy with all of them at once.
constexpr size_t kPrefetchAhead = 512;

// Four vectors of floats a step, so that four sums are under way at once.
constexpr size_t kUnroll = 4;

HWY_INLINE VF BytesAsFloats(const uint8_t* p) {
  const DF df;
  const DI di;
  const DFB db;
  return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(db, p)));
}

void VerticalBytes(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
  const DF df;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + kUnroll * N <= n; i += kUnroll * N) {
    // Once a cache line of each row.
    const bool ask = i % 64 == 0;
    // Unrolled in full, or GCC keeps the sums in memory.
    VF acc[kUnroll];
    if (ask) hwy::Prefetch(rows[0] + i + kPrefetchAhead);
    const VF w0 = hn::Set(df, w[0]);
    HWY_UNROLL(4)
    for (size_t j = 0; j < kUnroll; ++j) acc[j] = hn::Mul(BytesAsFloats(rows[0] + i + j * N), w0);
    for (int k = 1; k < taps; ++k) {
      if (ask) hwy::Prefetch(rows[k] + i + kPrefetchAhead);
      const VF wk = hn::Set(df, w[k]);
      HWY_UNROLL(4)
      for (size_t j = 0; j < kUnroll; ++j)
        acc[j] = hn::MulAdd(BytesAsFloats(rows[k] + i + j * N), wk, acc[j]);
    }
    HWY_UNROLL(4)
    for (size_t j = 0; j < kUnroll; ++j) hn::StoreU(acc[j], df, out + i + j * N);
  }
  plain::VerticalBytes(rows, w, taps, out, i, n);
}

void Widen(const uint8_t* in, float* out, size_t n) {
  const DF df;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(BytesAsFloats(in + i), df, out + i);
  plain::Widen(in, out, i, n);
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3

// Hand-written: one load holds two (or, with AVX-512, four) neighbouring
// pixels, which a permutation spreads out, where portable code would load
// every pixel on its own.

// The sum of one pair of pixels whose second one starts at the first one's
// start or a pixel after it: one load of eight floats holds both, and
// `order` moves the second one into the upper half. A kTaps of 0 takes the
// number of taps at run time.
template <int kTaps>
HWY_INLINE __m256 AdjacentPair(const float* a, __m256i order, const float* w, int taps) {
  const int n = kTaps ? kTaps : taps;
  __m256 acc =
      _mm256_mul_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(a), order), _mm256_loadu_ps(w));
  for (int k = 1; k < n; ++k)
    acc = _mm256_fmadd_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(a + 3 * k), order),
                          _mm256_loadu_ps(w + 16 * k), acc);
  return acc;
}

template <int kTaps>
HWY_INLINE int32_t AdjacentPairs(const float* in, const int32_t* first3, const float* w4, int taps,
                                 float* out, int32_t x, int32_t count) {
  alignas(32) static const int32_t kOrders[2][8] = {{0, 1, 2, 3, 0, 1, 2, 3},
                                                    {0, 1, 2, 3, 3, 4, 5, 6}};
  for (; x + 1 < count; x += 2) {
    const bool next = first3[x + 1] != first3[x];
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOrders[next]));
    const __m256 acc =
        AdjacentPair<kTaps>(in + first3[x], order, w4 + WeightIndex(x, taps, 0), taps);
    _mm_storeu_ps(out + 3 * x, _mm256_castps256_ps128(acc));
    _mm_storeu_ps(out + 3 * x + 3, _mm256_extractf128_ps(acc, 1));
  }
  return x;
}

// Two pixels at a time: the lower half of a vector works on pixel x, the
// upper half on pixel x + 1.
HWY_INLINE void HorizontalPairs(const float* in, const int32_t* first3, const float* w4, int taps,
                                bool adjacent, float* out, int32_t x, int32_t count) {
  if (adjacent) {
    // Enlargements take two or three taps.
    if (taps == 2) {
      x = AdjacentPairs<2>(in, first3, w4, taps, out, x, count);
    } else if (taps == 3) {
      x = AdjacentPairs<3>(in, first3, w4, taps, out, x, count);
    } else {
      x = AdjacentPairs<0>(in, first3, w4, taps, out, x, count);
    }
  }
  for (; x + 1 < count; x += 2) {
    const float* a = in + first3[x];
    const float* b = in + first3[x + 1];
    const float* w = w4 + WeightIndex(x, taps, 0);
    __m256 acc =
        _mm256_mul_ps(_mm256_set_m128(_mm_loadu_ps(b), _mm_loadu_ps(a)), _mm256_loadu_ps(w));
    for (int k = 1; k < taps; ++k) {
      const __m256 v = _mm256_set_m128(_mm_loadu_ps(b + 3 * k), _mm_loadu_ps(a + 3 * k));
      acc = _mm256_fmadd_ps(v, _mm256_loadu_ps(w + 16 * k), acc);
    }
    _mm_storeu_ps(out + 3 * x, _mm256_castps256_ps128(acc));
    _mm_storeu_ps(out + 3 * x + 3, _mm256_extractf128_ps(acc, 1));
  }
  if (x < count) {
    const float* a = in + first3[x];
    const float* w = w4 + WeightIndex(x, taps, 0);
    __m128 acc = _mm_mul_ps(_mm_loadu_ps(a), _mm_loadu_ps(w));
    for (int k = 1; k < taps; ++k)
      acc = _mm_fmadd_ps(_mm_loadu_ps(a + 3 * k), _mm_loadu_ps(w + 16 * k), acc);
    _mm_storeu_ps(out + 3 * x, acc);
  }
}

#endif

#if HWY_TARGET == HWY_AVX3

// Four pixels at a time, each in a quarter of a vector. When no pixel starts
// more than one pixel after the one before it, one load of sixteen floats
// holds all four, and a permutation gives each its quarter.
template <int kTaps>
HWY_INLINE int32_t AdjacentQuads(const float* in, const int32_t* first3, const float* w4, int taps,
                                 float* out, int32_t count) {
  const __m512i quarter = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
  const __m512i pack = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
  const int n = kTaps ? kTaps : taps;
  int32_t x = 0;
  // The weights of the four pixels follow one another, 16 n floats a quad.
  for (const float* w = w4; x + 3 < count; x += 4, w += 16 * n) {
    const __m128i starts = _mm_sub_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(first3 + x)), _mm_set1_epi32(first3[x]));
    const __m512i order =
        _mm512_add_epi32(_mm512_permutexvar_epi32(quarter, _mm512_castsi128_si512(starts)), lane);
    const float* a = in + first3[x];
    __m512 acc =
        _mm512_mul_ps(_mm512_permutexvar_ps(order, _mm512_loadu_ps(a)), _mm512_loadu_ps(w));
    for (int k = 1; k < n; ++k)
      acc = _mm512_fmadd_ps(_mm512_permutexvar_ps(order, _mm512_loadu_ps(a + 3 * k)),
                            _mm512_loadu_ps(w + 16 * k), acc);
    // Sixteen floats for twelve: the next quad's store covers the rest.
    _mm512_storeu_ps(out + 3 * x, _mm512_permutexvar_ps(pack, acc));
  }
  return x;
}

void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps, bool adjacent,
                float* out, int32_t count) {
  int32_t x = 0;
  if (adjacent) {
    if (taps == 2) {
      x = AdjacentQuads<2>(in, first3, w4, taps, out, count);
    } else if (taps == 3) {
      x = AdjacentQuads<3>(in, first3, w4, taps, out, count);
    } else {
      x = AdjacentQuads<0>(in, first3, w4, taps, out, count);
    }
  }
  // The rest, or every pixel of a reduction, in pairs.
  HorizontalPairs(in, first3, w4, taps, adjacent, out, x, count);
}

#elif HWY_TARGET == HWY_AVX2

void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps, bool adjacent,
                float* out, int32_t count) {
  HorizontalPairs(in, first3, w4, taps, adjacent, out, 0, count);
}

#else

// One pixel a vector of four floats.
void Horizontal(const float* in, const int32_t* first3, const float* w4, int taps,
                bool /*adjacent*/, float* out, int32_t count) {
  const hn::FixedTag<float, 4> d;
  for (int32_t x = 0; x < count; ++x) {
    const float* src = in + first3[x];
    const float* w = w4 + WeightIndex(x, taps, 0);
    auto acc = hn::Mul(hn::LoadU(d, src), hn::LoadU(d, w));
    for (int k = 1; k < taps; ++k)
      acc = hn::MulAdd(hn::LoadU(d, src + 3 * k), hn::LoadU(d, w + 16 * k), acc);
    hn::StoreU(acc, d, out + 3 * x);
  }
}

#endif

// Adds the index of every one of kUnroll vectors of values that lies near a
// half, by the test of plain::RoundOne.
HWY_INLINE size_t FindNear(const VF* x, float margin, size_t i, uint32_t* near, size_t found) {
  const DF df;
  const size_t N = hn::Lanes(df);
  alignas(64) float v[kUnroll * hn::MaxLanes(df)];
  for (size_t j = 0; j < kUnroll; ++j) hn::Store(x[j], df, v + j * N);
  uint8_t ignored;
  for (size_t k = 0; k < kUnroll * N; ++k)
    if (plain::RoundOne(v[k], margin, &ignored)) near[found++] = static_cast<uint32_t>(i + k);
  return found;
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3

// Values x of 0 to 256 whose distance from their nearest integer stays at
// or below this are not near a half for plain::RoundOne with the margin:
// that test adds at most 256 margin to the distance, and its own rounding
// less than 2^-20.
HWY_INLINE float FarFromHalf(float margin) { return plain::kNearHalf - 256 * margin - 0x1p-20f; }

// Stores the nearest integers of kUnroll vectors of values from 0 to 255,
// halves to even (the processor's rounding mode), as bytes, and adds the
// index of every value that lies near a half, by the test of
// plain::RoundOne. A quick test of the distances alone tells that none is.
HWY_INLINE size_t RoundBlock(const VF* x, float margin, uint8_t* out, size_t i, uint32_t* near,
                             size_t found) {
#if HWY_TARGET == HWY_AVX2
  const __m256 sign = _mm256_set1_ps(-0.0f);
  __m256 worst = _mm256_setzero_ps();
  __m256i r[kUnroll];
  HWY_UNROLL(4)
  for (size_t j = 0; j < kUnroll; ++j) {
    r[j] = _mm256_cvtps_epi32(x[j].raw);
    const __m256 d = _mm256_sub_ps(x[j].raw, _mm256_cvtepi32_ps(r[j]));
    worst = _mm256_max_ps(worst, _mm256_andnot_ps(sign, d));
  }
  // The packs work in 128-bit halves: four bytes of each quarter of the
  // vectors come out in the order 0 2 4 6 1 3 5 7.
  const __m256i bytes =
      _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(out + i),
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  const bool far =
      _mm256_testz_ps(_mm256_cmp_ps(worst, _mm256_set1_ps(FarFromHalf(margin)), _CMP_GT_OQ),
                      _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
#else
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 worst = _mm_setzero_ps();
  __m128i r[kUnroll];
  HWY_UNROLL(4)
  for (size_t j = 0; j < kUnroll; ++j) {
    r[j] = _mm_cvtps_epi32(x[j].raw);
    const __m128 d = _mm_sub_ps(x[j].raw, _mm_cvtepi32_ps(r[j]));
    worst = _mm_max_ps(worst, _mm_andnot_ps(sign, d));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                   _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3])));
  const bool far = _mm_movemask_ps(_mm_cmpgt_ps(worst, _mm_set1_ps(FarFromHalf(margin)))) == 0;
#endif
  return HWY_LIKELY(far) ? found : FindNear(x, margin, i, near, found);
}

#else

// Stores the nearest integers of kUnroll vectors of values from 0 to 255,
// halves to even, as bytes, and adds the index of every value that lies
// near a half, by the test of plain::RoundOne.
HWY_INLINE size_t RoundBlock(const VF* x, float margin, uint8_t* out, size_t i, uint32_t* near,
                             size_t found) {
  const DF df;
  const DFB db;
  const size_t N = hn::Lanes(df);
  const VF m = hn::Set(df, margin);
  VF worst = hn::Zero(df);
  HWY_UNROLL(4)
  for (size_t j = 0; j < kUnroll; ++j) {
#if HWY_TARGET == HWY_AVX3
    // The values lie far inside the range of int32, which the portable
    // conversion guards, and AVX-512 narrows to bytes in one step, where the
    // portable demotion takes four.
    (void)db;
    const __m512i r = _mm512_cvtps_epi32(x[j].raw);
    worst = hn::Max(worst, hn::MulAdd(x[j], m, hn::Abs(hn::Sub(x[j], VF{_mm512_cvtepi32_ps(r)}))));
    const __m128i bytes = _mm512_cvtusepi32_epi8(_mm512_max_epi32(r, _mm512_setzero_si512()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + j * N), bytes);
#else
    const VI r = hn::NearestInt(x[j]);
    worst = hn::Max(worst, hn::MulAdd(x[j], m, hn::Abs(hn::Sub(x[j], hn::ConvertTo(df, r)))));
    hn::StoreU(hn::DemoteTo(db, r), db, out + i + j * N);
#endif
  }
  if (hn::AllFalse(df, hn::Gt(worst, hn::Set(df, plain::kNearHalf)))) return found;
  // Rare: find them one by one, by the same test.
  return FindNear(x, margin, i, near, found);
}

#endif

size_t RoundBytes(const float* v, size_t n, float margin, uint8_t* out, uint32_t* near) {
  const DF df;
  const size_t N = hn::Lanes(df);
  size_t found = 0, i = 0;
  for (; i + kUnroll * N <= n; i += kUnroll * N) {
    VF x[kUnroll];
    for (size_t j = 0; j < kUnroll; ++j) x[j] = hn::LoadU(df, v + i + j * N);
    found = RoundBlock(x, margin, out, i, near, found);
  }
  return plain::RoundBytes(v, i, n, margin, out, near, found);
}

// A kTaps of 0 takes the number of taps at run time; with a fixed number
// the sums stay in registers.
template <int kTaps>
HWY_INLINE size_t VerticalRoundTaps(const float* const* rows, const float* w, int taps, size_t n,
                                    float margin, uint8_t* out, uint32_t* near, size_t& i) {
  const DF df;
  const size_t N = hn::Lanes(df);
  const int count = kTaps ? kTaps : taps;
  size_t found = 0;
  for (; i + kUnroll * N <= n; i += kUnroll * N) {
    // Unrolled in full, or GCC keeps the sums in memory.
    VF acc[kUnroll];
    const VF w0 = hn::Set(df, w[0]);
    HWY_UNROLL(4)
    for (size_t j = 0; j < kUnroll; ++j) acc[j] = hn::Mul(hn::LoadU(df, rows[0] + i + j * N), w0);
    HWY_UNROLL(4)
    for (int k = 1; k < count; ++k) {
      const VF wk = hn::Set(df, w[k]);
      HWY_UNROLL(4)
      for (size_t j = 0; j < kUnroll; ++j)
        acc[j] = hn::MulAdd(hn::LoadU(df, rows[k] + i + j * N), wk, acc[j]);
    }
    found = RoundBlock(acc, margin, out, i, near, found);
  }
  return found;
}

size_t VerticalRound(const float* const* rows, const float* w, int taps, size_t n, float margin,
                     uint8_t* out, uint32_t* near) {
  size_t i = 0, found;
  // Enlargements take two or three taps.
  if (taps == 2) {
    found = VerticalRoundTaps<2>(rows, w, taps, n, margin, out, near, i);
  } else if (taps == 3) {
    found = VerticalRoundTaps<3>(rows, w, taps, n, margin, out, near, i);
  } else {
    found = VerticalRoundTaps<0>(rows, w, taps, n, margin, out, near, i);
  }
  return plain::VerticalRound(rows, w, taps, i, n, margin, out, near, found);
}

#endif

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4 || \
    HWY_TARGET == HWY_SSSE3

// A kTaps of 0 takes the number of taps at run time; with a fixed number
// the loop over the taps unrolls.
template <int kTaps, int kRows>
HWY_INLINE void SpreadTaps(const uint8_t* const* rows, const int32_t* base, const uint8_t* pick,
                           const float* w, size_t stride, int taps, float* const* out, size_t n) {
  const int count = kTaps ? kTaps : taps;
  auto load = [base](const uint8_t* row, size_t g) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[g]));
  };
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  // Two groups a step, each in its half of the vector.
  const __m256i three = _mm256_set1_epi8(3);
  for (size_t j = 0; j < n; j += 8) {
    __m256i bytes[kRows];
    __m256 acc[kRows];
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 4 * j));
    const __m256 w0 = _mm256_loadu_ps(w + j);
    for (int r = 0; r < kRows; ++r) {
      bytes[r] = _mm256_setr_m128i(load(rows[r], j / 4), load(rows[r], j / 4 + 1));
      acc[r] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes[r], p)), w0);
    }
    HWY_UNROLL(4)
    for (int k = 1; k < count; ++k) {
      p = _mm256_add_epi8(p, three);
      const __m256 wk = _mm256_loadu_ps(w + k * stride + j);
      for (int r = 0; r < kRows; ++r)
        acc[r] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes[r], p)), wk, acc[r]);
    }
    for (int r = 0; r < kRows; ++r) _mm256_storeu_ps(out[r] + j, acc[r]);
  }
#else
  const __m128i three = _mm_set1_epi8(3);
  for (size_t j = 0; j < n; j += 4) {
    __m128i bytes[kRows];
    __m128 acc[kRows];
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pick + 4 * j));
    const __m128 w0 = _mm_loadu_ps(w + j);
    for (int r = 0; r < kRows; ++r) {
      bytes[r] = load(rows[r], j / 4);
      acc[r] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(bytes[r], p)), w0);
    }
    HWY_UNROLL(4)
    for (int k = 1; k < count; ++k) {
      p = _mm_add_epi8(p, three);
      const __m128 wk = _mm_loadu_ps(w + k * stride + j);
      for (int r = 0; r < kRows; ++r)
        acc[r] = _mm_add_ps(acc[r], _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(bytes[r], p)), wk));
    }
    for (int r = 0; r < kRows; ++r) _mm_storeu_ps(out[r] + j, acc[r]);
  }
#endif
}

template <int kRows>
HWY_INLINE void SpreadRows(const uint8_t* const* rows, const int32_t* base, const uint8_t* pick,
                           const float* w, size_t stride, int taps, float* const* out, size_t n) {
  // Enlargements take two or three taps.
  if (taps == 2) {
    SpreadTaps<2, kRows>(rows, base, pick, w, stride, taps, out, n);
  } else if (taps == 3) {
    SpreadTaps<3, kRows>(rows, base, pick, w, stride, taps, out, n);
  } else {
    SpreadTaps<0, kRows>(rows, base, pick, w, stride, taps, out, n);
  }
}

void SpreadBytes(const uint8_t* const* rows, int count, const int32_t* base, const uint8_t* pick,
                 const float* w, size_t stride, int taps, float* const* out, size_t n) {
  if (count == 2) {
    SpreadRows<2>(rows, base, pick, w, stride, taps, out, n);
  } else {
    SpreadRows<1>(rows, base, pick, w, stride, taps, out, n);
  }
}

#else

void SpreadBytes(const uint8_t* const* rows, int count, const int32_t* base, const uint8_t* pick,
                 const float* w, size_t stride, int taps, float* const* out, size_t n) {
  plain::SpreadBytes(rows, count, base, pick, w, stride, taps, out, n);
}

#endif

const ResampleKernels* ResampleKernelsTable() {
  static const ResampleKernels kernels{VerticalBytes, Widen,      Horizontal,
                                       SpreadBytes,   RoundBytes, VerticalRound};
  return &kernels;
}

}  // namespace HWY_NAMESPACE
}  // namespace lumikado::simd
HWY_AFTER_NAMESPACE();

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if HWY_ONCE

namespace lumikado::simd {

HWY_EXPORT(ResampleKernelsTable);

const ResampleKernels& ChosenResampleKernels() {
  return *HWY_DYNAMIC_DISPATCH(ResampleKernelsTable)();
}

}  // namespace lumikado::simd

#endif  // HWY_ONCE
