// The kernels of kernels.h. Highway compiles this file once for every vector
// set it targets (foreach_target.h includes it again for each), every set in
// its own namespace, so nothing compiled for a wider set can be picked by the
// linker for a narrower one. The plain loops at the top are compiled once,
// for any processor: they are the baseline and every vector kernel's tail.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_PLAIN
#define LUMIKADO_KERNELS_PLAIN

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace lumikado::simd::plain {

// A sum S of the halving with S mod 512 = 384 lies on a half, k + 0.5 with
// an odd k, which the shift rounds down to k: only those may need to go up
// to the even neighbour.
constexpr int kOddHalfBits = 511;
constexpr int kOddHalf = 384;

// (s * 7282) >> 16 is s div 9 for every box sum s of nine bytes.
constexpr uint16_t kDivideBy9 = 7282;
static_assert([] {
  for (uint32_t s = 0; s <= 9 * 255; ++s)
    if ((s * kDivideBy9) >> 16 != s / 9) return false;
  return true;
}());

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

inline uint8_t AdjustOne(uint8_t in, const AdjustParams& p) {
  const int32_t q = (in * p.divide_by_q) >> 16;
  int32_t v = p.positive ? std::clamp(in + q - p.h, 0, 255) : in + p.h - q;
  return static_cast<uint8_t>(std::clamp(v + p.brightness, 0, 255));
}

inline size_t Adjust(const uint8_t* in, uint8_t* out, size_t i, size_t n, const AdjustParams& p) {
  for (; i < n; ++i) out[i] = AdjustOne(in[i], p);
  return n;
}

// The column sums of a box row, framed by a copy of the first and the last
// pixel: sums[3 + i] belongs to byte i.
inline void ColumnSums(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t i,
                       size_t n, uint16_t* sums) {
  uint16_t* column = sums + 3;
  for (; i < n; ++i) column[i] = static_cast<uint16_t>(above[i] + row[i] + below[i]);
  for (size_t c = 0; c < 3; ++c) {
    sums[c] = column[c];
    column[n + c] = column[n - 3 + c];
  }
}

inline void BoxOut(const uint8_t* row, size_t i, size_t n, BoxFilter filter, uint8_t bias,
                   const uint16_t* sums, uint8_t* out) {
  for (; i < n; ++i) {
    const int32_t box = sums[i] + sums[i + 3] + sums[i + 6];
    const int32_t v = filter == BoxFilter::Blur ? box / 9 : (25 * row[i] - box) / 16;
    out[i] = static_cast<uint8_t>(std::clamp(v + bias, 0, 255));
  }
}

// The column sums of source pixels first .. end - 1 of the halving, into the
// plane of their channel and parity.
inline void HalfColumns(const uint8_t* const* rows, int32_t first, int32_t end, int32_t w2,
                        uint16_t* scratch) {
  const size_t stride = HalfStride(w2);
  for (int32_t p = first; p < end; ++p) {
    for (int c = 0; c < 3; ++c) {
      const size_t i = 3 * static_cast<size_t>(p) + c;
      const int v = rows[0][i] + 7 * (rows[1][i] + rows[2][i]) + rows[3][i];
      scratch[(2 * c + p % 2) * stride + 1 + p / 2] = static_cast<uint16_t>(v);
    }
  }
}

// Pixel -1 is pixel 0, an even one; pixel 2 w2 is pixel 2 w2 - 1, an odd one.
inline void HalfEdges(int32_t w2, uint16_t* scratch) {
  const size_t stride = HalfStride(w2);
  for (int c = 0; c < 3; ++c) {
    uint16_t* even = scratch + 2 * c * stride;
    uint16_t* odd = even + stride;
    odd[0] = even[1];
    even[w2 + 1] = odd[w2];
  }
}

inline size_t HalfOut(int32_t first, int32_t end, int32_t w2, const uint16_t* scratch, uint8_t* out,
                      uint32_t* ties, size_t found) {
  const size_t stride = HalfStride(w2);
  for (int32_t x = first; x < end; ++x) {
    for (int c = 0; c < 3; ++c) {
      const uint16_t* even = scratch + 2 * c * stride;
      const uint16_t* odd = even + stride;
      const int s = odd[x] + 7 * (even[x + 1] + odd[x + 1]) + even[x + 2];
      out[3 * x + c] = static_cast<uint8_t>((s + 127) >> 8);
      if ((s & kOddHalfBits) == kOddHalf) ties[found++] = static_cast<uint32_t>(3 * x + c);
    }
  }
  return found;
}

inline size_t HalfRow(const uint8_t* const* rows, int32_t w2, uint16_t* scratch, uint8_t* out,
                      uint32_t* ties) {
  HalfColumns(rows, 0, 2 * w2, w2, scratch);
  HalfEdges(w2, scratch);
  return HalfOut(0, w2, w2, scratch, out, ties, 0);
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

// Target pixels x0 .. x1 - 1 of a source row filtered for the doubling.
inline void DoubleFilter(const uint8_t* row, int32_t w, int32_t x0, int32_t x1, uint16_t* h) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t k = x / 2, side = x % 2 ? std::min(k + 1, w - 1) : std::max(k - 1, 0);
    for (int c = 0; c < 3; ++c)
      h[3 * x + c] = static_cast<uint16_t>(3 * row[3 * k + c] + row[3 * side + c]);
  }
}

// S of the doubling mod 16 is 8, and S is below 256.
constexpr int kLowHalfBits = 0xFF0F;
constexpr int kLowHalf = 8;

inline size_t DoubleRows(const uint16_t* above, const uint16_t* centre, const uint16_t* below,
                         size_t i, size_t n, uint8_t* upper, uint8_t* lower, uint32_t* ties,
                         size_t found) {
  for (; i < n; ++i) {
    const int t = 3 * centre[i], up = t + above[i], down = t + below[i];
    upper[i] = static_cast<uint8_t>((up + 7) >> 4);
    lower[i] = static_cast<uint8_t>((down + 7) >> 4);
    if ((up & kLowHalfBits) == kLowHalf) ties[found++] = static_cast<uint32_t>(i);
  }
  return found;
}

}  // namespace lumikado::simd::plain

#endif  // LUMIKADO_KERNELS_PLAIN

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 intrinsics start from deliberately undefined vectors,
// which this warning takes for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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
size_t Adjust(const uint8_t* in, uint8_t* out, size_t n, const AdjustParams& p) {
  return plain::Adjust(in, out, 0, n, p);
}
size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t /*y*/, bool /*continued*/,
               uint16_t* scratch, uint8_t* out, uint32_t* ties) {
  return plain::HalfRow(rows, w2, scratch, out, ties);
}
void DoubleFilter(const uint8_t* row, int32_t w, uint16_t* h) {
  plain::DoubleFilter(row, w, 0, 2 * w, h);
}
size_t DoubleRows(const uint16_t* above, const uint16_t* centre, const uint16_t* below, size_t n,
                  uint8_t* upper, uint8_t* lower, uint32_t* ties) {
  return plain::DoubleRows(above, centre, below, 0, n, upper, lower, ties, 0);
}
void SpreadBytes(const uint8_t* const* rows, int count, const int32_t* base, const uint8_t* pick,
                 const float* w, size_t stride, int taps, float* const* out, size_t n) {
  plain::SpreadBytes(rows, count, base, pick, w, stride, taps, out, n);
}
void BoxRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n,
            BoxFilter filter, uint8_t bias, uint16_t* sums, uint8_t* out) {
  plain::ColumnSums(above, row, below, 0, n, sums);
  plain::BoxOut(row, 0, n, filter, bias, sums, out);
}

#else

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;     // int32, as many as floats
using DFB = hn::Rebind<uint8_t, DF>;   // bytes, as many as floats
using DW = hn::ScalableTag<uint16_t>;  // 16-bit lanes
using DS = hn::RebindToSigned<DW>;
using DWB = hn::Rebind<uint8_t, DW>;  // bytes, as many as 16-bit lanes
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VW = hn::Vec<DW>;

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

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4 || \
    HWY_TARGET == HWY_SSSE3

// Adds j + i to ties for every 16-bit lane i that a comparison set, from its
// byte mask (two bits a lane).
HWY_INLINE size_t AddTies(uint32_t bits, size_t j, uint32_t* ties, size_t found) {
  for (; bits; bits &= ~(3u << __builtin_ctz(bits)))
    ties[found++] = static_cast<uint32_t>(j + __builtin_ctz(bits) / 2);
  return found;
}

// Adds j + i to ties for every bit i of bits.
HWY_INLINE size_t AddByteTies(uint32_t bits, size_t j, uint32_t* ties, size_t found) {
  for (; bits; bits &= bits - 1) ties[found++] = static_cast<uint32_t>(j + __builtin_ctz(bits));
  return found;
}

#endif

#if HWY_TARGET == HWY_AVX3

// AVX-512 picks 16-bit lanes from two whole vectors, so the halving keeps
// the bytes in their order: the column sums of every source byte, then the
// row filter at every source byte, of which one permutation keeps the even
// pixels, where the portable code has to take the channels apart first.
// The two passes take turns over stretches of the row, so that the reading
// of the source rows goes on while the second pass works.

// Source bytes a stretch: a whole number of vectors.
constexpr size_t kHalfStretch = 1024;

// How far ahead the new source rows are asked for: nearer is too late, and
// further lets the stream's pages run ahead of the hardware's own fetching.
constexpr size_t kHalfAhead = 2048;

// The column sums of the halving for source bytes i .. end - 1 (end a
// multiple of 32, or n): v[i] for byte i.
HWY_INLINE void HalfColumnsInOrder(const uint8_t* const* rows, size_t i, size_t end, uint16_t* v) {
  const __m512i seven = _mm512_set1_epi16(7);
  auto wide = [](const uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  };
  const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
  for (; i + 32 <= end; i += 32) {
    // The lower two rows are new to the caches; the upper two were read for
    // the target row above.
    hwy::Prefetch(r2 + i + kHalfAhead);
    hwy::Prefetch(r3 + i + kHalfAhead);
    const __m512i outer = _mm512_add_epi16(wide(r0 + i), wide(r3 + i));
    const __m512i inner = _mm512_add_epi16(wide(r1 + i), wide(r2 + i));
    _mm512_storeu_si512(v + i, _mm512_add_epi16(outer, _mm512_mullo_epi16(inner, seven)));
  }
  for (; i < end; ++i) v[i] = static_cast<uint16_t>(r0[i] + 7 * (r1[i] + r2[i]) + r3[i]);
}

// The row filter 1, 7, 7, 1 at 32 source bytes from p on, one pixel apart.
HWY_INLINE __m512i HalfFilter(const uint16_t* p) {
  auto load = [](const uint16_t* q) { return _mm512_loadu_si512(q); };
  const __m512i outer = _mm512_add_epi16(load(p - 3), load(p + 6));
  const __m512i inner = _mm512_add_epi16(load(p), load(p + 3));
  return _mm512_add_epi16(outer, _mm512_mullo_epi16(inner, _mm512_set1_epi16(7)));
}

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t /*y*/, bool /*continued*/,
               uint16_t* scratch, uint8_t* out, uint32_t* ties) {
  const size_t n = 6 * static_cast<size_t>(w2), bytes = 3 * static_cast<size_t>(w2);
  // v[-3 .. -1] and v[n .. n + 2] repeat the edge pixels.
  uint16_t* v = scratch + 8;
  // Target byte j (pixel j / 3, channel j % 3) is the filter at source byte
  // 2j - j % 3. From the filter at 64 source bytes, the permutation takes
  // ten target pixels: 30 bytes, stored as 32 of which the next store
  // overwrites the last two.
  alignas(64) static const uint16_t kPick[32] = {0,  1,  2,  6,  7,  8,  12, 13, 14, 18, 19,
                                                 20, 24, 25, 26, 30, 31, 32, 36, 37, 38, 42,
                                                 43, 44, 48, 49, 50, 54, 55, 56, 0,  0};
  constexpr __mmask32 kTen = 0x3FFFFFFF;
  const __m512i pick = _mm512_load_si512(kPick);
  const __m512i round = _mm512_set1_epi16(127), low = _mm512_set1_epi16(plain::kOddHalfBits);
  const __m512i half = _mm512_set1_epi16(plain::kOddHalf);
  size_t found = 0, j = 0;
  for (size_t done = 0; done < n;) {
    const size_t end = std::min(n, done + kHalfStretch);
    HalfColumnsInOrder(rows, done, end, v);
    if (done == 0) std::copy(v, v + 3, v - 3);
    done = end;
    if (done == n) std::copy(v + n - 3, v + n, v + n);
    // Every column sum that counts in the 30 bytes from j on is in place
    // (the store's last two bytes aside, which the loads beyond may spoil).
    const size_t ready = done == n ? n + 3 : done;
    for (; j + 32 <= bytes && 2 * j + 63 <= ready; j += 30) {
      const uint16_t* p = v + 2 * j;
      const __m512i s = _mm512_permutex2var_epi16(HalfFilter(p), pick, HalfFilter(p + 32));
      const __m512i rounded = _mm512_srli_epi16(_mm512_add_epi16(s, round), 8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtepi16_epi8(rounded));
      const uint32_t tie = _mm512_mask_cmpeq_epi16_mask(kTen, _mm512_and_si512(s, low), half);
      for (uint32_t bits = tie; bits; bits &= bits - 1)
        ties[found++] = static_cast<uint32_t>(j + __builtin_ctz(bits));
    }
  }
  for (; j < bytes; ++j) {
    const uint16_t* p = v + 2 * j - j % 3;
    const int s = p[-3] + 7 * (p[0] + p[3]) + p[6];
    out[j] = static_cast<uint8_t>((s + 127) >> 8);
    if ((s & plain::kOddHalfBits) == plain::kOddHalf) ties[found++] = static_cast<uint32_t>(j);
  }
  return found;
}

#elif HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3

// Without lane permutations across a whole vector, the halving filters each
// source row first, at the target columns only: one byte shuffle puts the
// bytes of two taps of every target byte side by side, and one
// multiply-add of unsigned bytes by signed ones weighs and adds them. Each
// source row is filtered once, for the two target rows that use it; the
// four filtered rows of a target row then add up in 16-bit lanes.

// Source row r (2y - 1 + k for rows[k]) keeps its filtered form in slot
// r mod 4 of the scratch.
HWY_INLINE uint16_t* HalfSlot(uint16_t* scratch, int32_t w2, int32_t source_row) {
  const size_t skip = (64 - reinterpret_cast<uintptr_t>(scratch) % 64) % 64 / sizeof(uint16_t);
  return scratch + skip + static_cast<size_t>(source_row & 3) * HalfRowStride(w2);
}

// One target pixel x of a filtered row: the edge pixel stands in beyond it.
HWY_INLINE void HalfFilterPixel(const uint8_t* row, int32_t w2, int32_t x, uint16_t* h) {
  for (int c = 0; c < 3; ++c) {
    const uint8_t* p = row + 6 * static_cast<size_t>(x) + c;
    const int left = x == 0 ? p[0] : p[-3], right = x == w2 - 1 ? p[3] : p[6];
    h[3 * x + c] = static_cast<uint16_t>(left + 7 * (p[0] + p[3]) + right);
  }
}

// h[3x + c] = b(2x - 1) + 7 b(2x) + 7 b(2x + 1) + b(2x + 2) in channel c, for
// every target pixel x, of two source rows side by side, so that both are
// read from memory at once. From bytes 6x - 3 on, the shuffle pairs the
// outer left tap with the inner left one of pixels x and x + 1, lane by
// lane; from bytes 6x + 3 on, the same shuffle pairs the inner right tap
// with the outer right one.
// Target pixels x0 .. x1 - 1 only; the vectors may write the values of a
// few pixels after them.
HWY_INLINE void HalfFilterRows(const uint8_t* const* rows, int32_t w2, int32_t x0, int32_t x1,
                               uint16_t* const* h) {
  const size_t bytes = 6 * static_cast<size_t>(w2);
  const uint8_t *const upper = rows[0], *const lower = rows[1];
  uint16_t *const h_upper = h[0], *const h_lower = h[1];
  int32_t x = x0;
  if (x == 0) {
    HalfFilterPixel(upper, w2, 0, h_upper);
    HalfFilterPixel(lower, w2, 0, h_lower);
    x = 1;
  }
#if HWY_TARGET == HWY_AVX2
  {
    // Four pixels a step: the second lane takes the bytes of pixels x + 2
    // and x + 3, from 12 bytes further on.
    const __m256i pairs = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1,  //
                                           0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i one_seven = _mm256_set1_epi16(0x0701), seven_one = _mm256_set1_epi16(0x0107);
    // Six 16-bit lanes of each half, side by side.
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    auto lanes = [](const uint8_t* p) {
      return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                                 reinterpret_cast<const __m128i*>(p));
    };
    auto step = [&](const uint8_t* p, uint16_t* out) {
      const __m256i left =
          _mm256_maddubs_epi16(_mm256_shuffle_epi8(lanes(p - 3), pairs), one_seven);
      const __m256i right =
          _mm256_maddubs_epi16(_mm256_shuffle_epi8(lanes(p + 3), pairs), seven_one);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_permutevar8x32_epi32(_mm256_add_epi16(left, right), pack));
    };
    // The last x whose step stays inside the stretch and reads inside the
    // rows (6x + 31 <= 6 w2).
    const int32_t last = std::min(x1 - 4, w2 - 6);
    for (; x <= last; x += 4) {
      const size_t at = 6 * static_cast<size_t>(x);
      step(upper + at, h_upper + 3 * x);
      step(lower + at, h_lower + 3 * x);
    }
  }
#endif
  // Two pixels a step.
  const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
  const __m128i one_seven = _mm_set1_epi16(0x0701), seven_one = _mm_set1_epi16(0x0107);
  auto step = [&](const uint8_t* p, uint16_t* out) {
    const __m128i left = _mm_maddubs_epi16(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)), pairs),
        one_seven);
    const __m128i right = _mm_maddubs_epi16(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), pairs),
        seven_one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(left, right));
  };
  // As above, for a step of two pixels (6x + 19 <= 6 w2); two steps a turn.
  const int32_t last = std::min(x1 - 2, w2 - 4);
  auto steps = [&](int32_t at_x) {
    const size_t at = 6 * static_cast<size_t>(at_x);
    step(upper + at, h_upper + 3 * at_x);
    step(lower + at, h_lower + 3 * at_x);
  };
  for (; x + 2 <= last; x += 4) {
    steps(x);
    steps(x + 2);
  }
  if (x <= last) {
    steps(x);
    x += 2;
  }
  for (; x < x1; ++x) {
    HalfFilterPixel(upper, w2, x, h_upper);
    HalfFilterPixel(lower, w2, x, h_lower);
  }
}

// Target bytes j .. end - 1 from the four filtered rows h: S = h[0] + 7
// (h[1] + h[2]) + h[3].
HWY_INLINE size_t HalfSums(const uint16_t* const* h, size_t j, size_t end, uint8_t* out,
                           uint32_t* ties, size_t found) {
  const uint16_t *h0 = h[0], *h1 = h[1], *h2 = h[2], *h3 = h[3];

#if HWY_TARGET == HWY_AVX2
  {
    const __m256i seven = _mm256_set1_epi16(7), round = _mm256_set1_epi16(127);
    const __m256i low = _mm256_set1_epi16(plain::kOddHalfBits);
    const __m256i half = _mm256_set1_epi16(plain::kOddHalf);
    auto sum = [&](size_t i) {
      auto load = [i](const uint16_t* r) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i));
      };
      return _mm256_add_epi16(_mm256_add_epi16(load(h0), load(h3)),
                              _mm256_mullo_epi16(_mm256_add_epi16(load(h1), load(h2)), seven));
    };
    for (; j + 32 <= end; j += 32) {
      const __m256i a = sum(j), b = sum(j + 16);
      const __m256i bytes = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(a, round), 8),
                                                _mm256_srli_epi16(_mm256_add_epi16(b, round), 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                          _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
      const __m256i tie_a = _mm256_cmpeq_epi16(_mm256_and_si256(a, low), half);
      const __m256i tie_b = _mm256_cmpeq_epi16(_mm256_and_si256(b, low), half);
      if (HWY_UNLIKELY(
              !_mm256_testz_si256(_mm256_or_si256(tie_a, tie_b), _mm256_or_si256(tie_a, tie_b)))) {
        found = AddTies(static_cast<uint32_t>(_mm256_movemask_epi8(tie_a)), j, ties, found);
        found = AddTies(static_cast<uint32_t>(_mm256_movemask_epi8(tie_b)), j + 16, ties, found);
      }
    }
  }
#endif
  {
    const __m128i seven = _mm_set1_epi16(7), round = _mm_set1_epi16(127);
    const __m128i low = _mm_set1_epi16(plain::kOddHalfBits), half = _mm_set1_epi16(plain::kOddHalf);
    auto sum = [&](size_t i) {
      auto load = [i](const uint16_t* r) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
      };
      return _mm_add_epi16(_mm_add_epi16(load(h0), load(h3)),
                           _mm_mullo_epi16(_mm_add_epi16(load(h1), load(h2)), seven));
    };
    for (; j + 16 <= end; j += 16) {
      const __m128i a = sum(j), b = sum(j + 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                       _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(a, round), 8),
                                        _mm_srli_epi16(_mm_add_epi16(b, round), 8)));
      const __m128i tie_a = _mm_cmpeq_epi16(_mm_and_si128(a, low), half);
      const __m128i tie_b = _mm_cmpeq_epi16(_mm_and_si128(b, low), half);
      const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(tie_a, tie_b)));
      if (HWY_UNLIKELY(bits != 0)) found = AddByteTies(bits, j, ties, found);
    }
  }
  for (; j < end; ++j) {
    const int s = h0[j] + 7 * (h1[j] + h2[j]) + h3[j];
    out[j] = static_cast<uint8_t>((s + 127) >> 8);
    if ((s & plain::kOddHalfBits) == plain::kOddHalf) ties[found++] = static_cast<uint32_t>(j);
  }
  return found;
}

// Target pixels a stretch: the filtering of the source rows, which waits on
// the memory, takes turns with the sums, which do not, so that the
// processor's own fetching of the rows goes on during the sums.
constexpr int32_t kHalfStretch = 128;

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t y, bool continued, uint16_t* scratch,
               uint8_t* out, uint32_t* ties) {
  const int32_t first = 2 * y - 1;
  const uint16_t* const h[4] = {HalfSlot(scratch, w2, first), HalfSlot(scratch, w2, first + 1),
                                HalfSlot(scratch, w2, first + 2), HalfSlot(scratch, w2, first + 3)};
  size_t found = 0;
  for (int32_t x0 = 0; x0 < w2; x0 += kHalfStretch) {
    const int32_t x1 = std::min(w2, x0 + kHalfStretch);
    for (int k = continued ? 2 : 0; k < 4; k += 2) {
      uint16_t* const pair[2] = {HalfSlot(scratch, w2, first + k),
                                 HalfSlot(scratch, w2, first + k + 1)};
      HalfFilterRows(rows + k, w2, x0, x1, pair);
    }
    found = HalfSums(h, 3 * static_cast<size_t>(x0), 3 * static_cast<size_t>(x1), out, ties, found);
  }
  return found;
}

#else

// The halving takes the three channels apart as it loads them; a 16-bit
// lane of a channel's bytes holds an even pixel in its low byte and the odd
// one after it in its high byte.
struct Parities {
  VW even[3], odd[3];
};

HWY_INLINE void SplitPixels(const uint8_t* p, Parities& out) {
  const hn::ScalableTag<uint8_t> d8;
  const DW dw;
  const VW low = hn::Set(dw, 0xFF);
  hn::Vec<decltype(d8)> b, g, r;
  hn::LoadInterleaved3(d8, p, b, g, r);
  const VW pb = hn::BitCast(dw, b), pg = hn::BitCast(dw, g), pr = hn::BitCast(dw, r);
  out.even[0] = hn::And(pb, low);
  out.odd[0] = hn::ShiftRight<8>(pb);
  out.even[1] = hn::And(pg, low);
  out.odd[1] = hn::ShiftRight<8>(pg);
  out.even[2] = hn::And(pr, low);
  out.odd[2] = hn::ShiftRight<8>(pr);
}

// The weighted sum of one channel of four neighbouring pixels: a + 7 (b + c) + d.
HWY_INLINE VW Weigh(VW a, VW b, VW c, VW d) {
  return hn::Add(hn::Add(a, d), hn::Mul(hn::Add(b, c), hn::Set(DW(), 7)));
}

HWY_INLINE void StoreColumns(const Parities& top, const Parities& upper, const Parities& lower,
                             const Parities& bottom, size_t stride, size_t at, uint16_t* scratch) {
  const DW dw;
  for (int c = 0; c < 3; ++c) {
    hn::StoreU(Weigh(top.even[c], upper.even[c], lower.even[c], bottom.even[c]), dw,
               scratch + 2 * c * stride + at);
    hn::StoreU(Weigh(top.odd[c], upper.odd[c], lower.odd[c], bottom.odd[c]), dw,
               scratch + (2 * c + 1) * stride + at);
  }
}

// One channel of N target pixels from the column sums: the bytes, and which
// sums lie on a half that rounds down to an odd byte.
HWY_INLINE hn::Vec<DWB> HalfBytes(const uint16_t* even, const uint16_t* odd, hn::Mask<DW>& tie) {
  const DW dw;
  const VW s = Weigh(hn::LoadU(dw, odd), hn::LoadU(dw, even + 1), hn::LoadU(dw, odd + 1),
                     hn::LoadU(dw, even + 2));
  tie = hn::Eq(hn::And(s, hn::Set(dw, plain::kOddHalfBits)), hn::Set(dw, plain::kOddHalf));
  return hn::DemoteTo(DWB(), hn::BitCast(DS(), hn::ShiftRight<8>(hn::Add(s, hn::Set(dw, 127)))));
}

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t /*y*/, bool /*continued*/,
               uint16_t* scratch, uint8_t* out, uint32_t* ties) {
  const hn::ScalableTag<uint8_t> d8;
  const DW dw;
  const DWB dwb;
  const size_t N8 = hn::Lanes(d8), N = hn::Lanes(dw);
  const size_t stride = HalfStride(w2);
  const size_t width = 2 * static_cast<size_t>(w2);
  size_t p = 0;
  for (; p + N8 <= width; p += N8) {
    Parities top, upper, lower, bottom;
    SplitPixels(rows[0] + 3 * p, top);
    SplitPixels(rows[1] + 3 * p, upper);
    SplitPixels(rows[2] + 3 * p, lower);
    SplitPixels(rows[3] + 3 * p, bottom);
    StoreColumns(top, upper, lower, bottom, stride, 1 + p / 2, scratch);
  }
  plain::HalfColumns(rows, static_cast<int32_t>(p), static_cast<int32_t>(width), w2, scratch);
  plain::HalfEdges(w2, scratch);

  size_t found = 0, x = 0;
  for (; x + N <= static_cast<size_t>(w2); x += N) {
    hn::Mask<DW> tie_b, tie_g, tie_r;
    const uint16_t* blue = scratch + x;
    const auto b = HalfBytes(blue, blue + stride, tie_b);
    const auto g = HalfBytes(blue + 2 * stride, blue + 3 * stride, tie_g);
    const auto r = HalfBytes(blue + 4 * stride, blue + 5 * stride, tie_r);
    hn::StoreInterleaved3(b, g, r, dwb, out + 3 * x);
    if (HWY_UNLIKELY(!hn::AllFalse(dw, hn::Or(hn::Or(tie_b, tie_g), tie_r)))) {
      const hn::Mask<DW> tie[3] = {tie_b, tie_g, tie_r};
      for (int c = 0; c < 3; ++c) {
        uint8_t bytes[8] = {};
        hn::StoreMaskBits(dw, tie[c], bytes);
        uint64_t bits;
        std::memcpy(&bits, bytes, sizeof bits);
        for (; bits; bits &= bits - 1)
          ties[found++] = static_cast<uint32_t>(3 * (x + __builtin_ctzll(bits)) + c);
      }
    }
  }
  return plain::HalfOut(static_cast<int32_t>(x), w2, w2, scratch, out, ties, found);
}

#endif

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_SSE4 || \
    HWY_TARGET == HWY_SSSE3

// The doubling filters a source row as the halving does: a byte shuffle puts
// each target byte's own source byte beside the one of the neighbour on its
// side, and a multiply-add weighs them 3 and 1. Four source pixels (12
// bytes) make eight target pixels, 24 values, three vectors of eight: the
// first reads from 3 bytes before the four pixels, the other two from their
// start.
struct DoubleShuffles {
  int8_t m[3][16];
};
constexpr DoubleShuffles MakeDoubleShuffles() {
  DoubleShuffles s{};
  for (int j = 0; j < 24; ++j) {
    const int x = j / 3, c = j % 3, k = x / 2, side = x % 2 ? k + 1 : k - 1;
    const int v = j / 8, lane = j % 8, from = v == 0 ? -3 : 0;
    s.m[v][2 * lane] = static_cast<int8_t>(3 * k + c - from);
    s.m[v][2 * lane + 1] = static_cast<int8_t>(3 * side + c - from);
  }
  return s;
}
alignas(16) constexpr DoubleShuffles kDoubleShuffles = MakeDoubleShuffles();

void DoubleFilter(const uint8_t* row, int32_t w, uint16_t* h) {
  const size_t bytes = 3 * static_cast<size_t>(w);
  auto mask = [](int v) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kDoubleShuffles.m[v]));
  };
  auto load = [row](size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
  };
  // The blocks from source pixel 4 on (the first one would read before the
  // row) whose loads stay inside the row, b being a block's first byte and
  // 2b its first value.
  size_t b = 12;
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  {
    // Two blocks a step: their six vectors of eight as three of sixteen.
    const __m256i three_one = _mm256_set1_epi16(0x0103);
    const __m256i m01 = _mm256_setr_m128i(mask(0), mask(1));
    const __m256i m20 = _mm256_setr_m128i(mask(2), mask(0));
    const __m256i m12 = _mm256_setr_m128i(mask(1), mask(2));
    auto lanes = [&](size_t low, size_t high) { return _mm256_setr_m128i(load(low), load(high)); };
    auto weigh = [&](__m256i v, __m256i m) {
      return _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, m), three_one);
    };
    for (; b + 28 <= bytes; b += 24) {
      __m256i* out = reinterpret_cast<__m256i*>(h + 2 * b);
      _mm256_storeu_si256(out, weigh(lanes(b - 3, b), m01));
      _mm256_storeu_si256(out + 1, weigh(lanes(b, b + 9), m20));
      _mm256_storeu_si256(out + 2, weigh(lanes(b + 12, b + 12), m12));
    }
  }
#endif
  const __m128i three_one = _mm_set1_epi16(0x0103);
  const __m128i m0 = mask(0), m1 = mask(1), m2 = mask(2);
  for (; b + 16 <= bytes; b += 12) {
    __m128i* out = reinterpret_cast<__m128i*>(h + 2 * b);
    const __m128i at = load(b);
    _mm_storeu_si128(out, _mm_maddubs_epi16(_mm_shuffle_epi8(load(b - 3), m0), three_one));
    _mm_storeu_si128(out + 1, _mm_maddubs_epi16(_mm_shuffle_epi8(at, m1), three_one));
    _mm_storeu_si128(out + 2, _mm_maddubs_epi16(_mm_shuffle_epi8(at, m2), three_one));
  }
  // The first block, and the last pixels.
  const int32_t done = static_cast<int32_t>(2 * b / 3);
  plain::DoubleFilter(row, w, 0, std::min(8, 2 * w), h);
  plain::DoubleFilter(row, w, done, 2 * w, h);
}

size_t DoubleRows(const uint16_t* above, const uint16_t* centre, const uint16_t* below, size_t n,
                  uint8_t* upper, uint8_t* lower, uint32_t* ties) {
  size_t found = 0, i = 0;
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  {
    const __m256i seven = _mm256_set1_epi16(7), low = _mm256_set1_epi16(plain::kLowHalfBits);
    const __m256i half = _mm256_set1_epi16(plain::kLowHalf);
    auto load = [](const uint16_t* p) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    auto bytes = [&](__m256i a, __m256i b) {
      const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(a, seven), 4),
                                                 _mm256_srli_epi16(_mm256_add_epi16(b, seven), 4));
      return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
    };
    for (; i + 32 <= n; i += 32) {
      const __m256i c0 = load(centre + i), c1 = load(centre + i + 16);
      const __m256i t0 = _mm256_add_epi16(c0, _mm256_add_epi16(c0, c0));
      const __m256i t1 = _mm256_add_epi16(c1, _mm256_add_epi16(c1, c1));
      const __m256i up0 = _mm256_add_epi16(t0, load(above + i));
      const __m256i up1 = _mm256_add_epi16(t1, load(above + i + 16));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + i), bytes(up0, up1));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(lower + i),
          bytes(_mm256_add_epi16(t0, load(below + i)), _mm256_add_epi16(t1, load(below + i + 16))));
      const __m256i tie0 = _mm256_cmpeq_epi16(_mm256_and_si256(up0, low), half);
      const __m256i tie1 = _mm256_cmpeq_epi16(_mm256_and_si256(up1, low), half);
      const __m256i tie = _mm256_or_si256(tie0, tie1);
      if (HWY_UNLIKELY(!_mm256_testz_si256(tie, tie))) {
        found = AddTies(static_cast<uint32_t>(_mm256_movemask_epi8(tie0)), i, ties, found);
        found = AddTies(static_cast<uint32_t>(_mm256_movemask_epi8(tie1)), i + 16, ties, found);
      }
    }
  }
#endif
  const __m128i seven = _mm_set1_epi16(7), low = _mm_set1_epi16(plain::kLowHalfBits);
  const __m128i half = _mm_set1_epi16(plain::kLowHalf);
  auto load = [](const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  auto bytes = [&](__m128i a, __m128i b) {
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(a, seven), 4),
                            _mm_srli_epi16(_mm_add_epi16(b, seven), 4));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i c0 = load(centre + i), c1 = load(centre + i + 8);
    const __m128i t0 = _mm_add_epi16(c0, _mm_add_epi16(c0, c0));
    const __m128i t1 = _mm_add_epi16(c1, _mm_add_epi16(c1, c1));
    const __m128i up0 = _mm_add_epi16(t0, load(above + i));
    const __m128i up1 = _mm_add_epi16(t1, load(above + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + i), bytes(up0, up1));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(lower + i),
        bytes(_mm_add_epi16(t0, load(below + i)), _mm_add_epi16(t1, load(below + i + 8))));
    const uint32_t bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(up0, low), half),
                                          _mm_cmpeq_epi16(_mm_and_si128(up1, low), half))));
    if (HWY_UNLIKELY(bits != 0)) found = AddByteTies(bits, i, ties, found);
  }
  return plain::DoubleRows(above, centre, below, i, n, upper, lower, ties, found);
}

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

void DoubleFilter(const uint8_t* row, int32_t w, uint16_t* h) {
  plain::DoubleFilter(row, w, 0, 2 * w, h);
}
size_t DoubleRows(const uint16_t* above, const uint16_t* centre, const uint16_t* below, size_t n,
                  uint8_t* upper, uint8_t* lower, uint32_t* ties) {
  return plain::DoubleRows(above, centre, below, 0, n, upper, lower, ties, 0);
}
void SpreadBytes(const uint8_t* const* rows, int count, const int32_t* base, const uint8_t* pick,
                 const float* w, size_t stride, int taps, float* const* out, size_t n) {
  plain::SpreadBytes(rows, count, base, pick, w, stride, taps, out, n);
}

#endif

HWY_INLINE VW LoadWide(const uint8_t* p) { return hn::PromoteTo(DW(), hn::LoadU(DWB(), p)); }

// 16-bit lanes holding values from -32768 to 32767, clamped to bytes.
HWY_INLINE void StoreNarrow(VW v, uint8_t* p) {
  const DWB db;
  hn::StoreU(hn::DemoteTo(db, hn::BitCast(DS(), v)), db, p);
}

size_t Adjust(const uint8_t* in, uint8_t* out, size_t n, const AdjustParams& p) {
  const DW dw;
  const DWB db;
  const size_t N = hn::Lanes(dw);
  const VW divide = hn::Set(dw, p.divide_by_q), h = hn::Set(dw, p.h);
  const auto up = hn::Set(db, static_cast<uint8_t>(p.brightness > 0 ? p.brightness : 0));
  const auto down = hn::Set(db, static_cast<uint8_t>(p.brightness < 0 ? -p.brightness : 0));
  size_t i = 0;
  for (; i + N <= n; i += N) {
    VW v = LoadWide(in + i);
    const VW q = hn::MulHigh(v, divide);
    v = p.positive ? hn::SaturatedSub(hn::Add(v, q), h) : hn::Sub(hn::Add(v, h), q);
    const auto bytes = hn::DemoteTo(db, hn::BitCast(DS(), v));
    hn::StoreU(hn::SaturatedSub(hn::SaturatedAdd(bytes, up), down), db, out + i);
  }
  return plain::Adjust(in, out, i, n, p);
}

void BoxRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n,
            BoxFilter filter, uint8_t bias, uint16_t* sums, uint8_t* out) {
  const DW dw;
  const DS ds;
  const size_t N = hn::Lanes(dw);
  uint16_t* column = sums + 3;
  size_t i = 0;
  for (; i + N <= n; i += N)
    hn::StoreU(hn::Add(hn::Add(LoadWide(above + i), LoadWide(row + i)), LoadWide(below + i)), dw,
               column + i);
  plain::ColumnSums(above, row, below, i, n, sums);

  const VW divide = hn::Set(dw, plain::kDivideBy9), biases = hn::Set(dw, bias);
  const VW centre_weight = hn::Set(dw, 25);
  const auto fifteen = hn::Set(ds, 15);
  for (i = 0; i + N <= n; i += N) {
    const VW box = hn::Add(hn::Add(hn::LoadU(dw, sums + i), hn::LoadU(dw, sums + i + 3)),
                           hn::LoadU(dw, sums + i + 6));
    VW r;
    if (filter == BoxFilter::Blur) {
      r = hn::MulHigh(box, divide);
    } else {
      // (v + 15 if v < 0) >> 4 divides by 16 truncating toward zero.
      const auto v = hn::BitCast(ds, hn::Sub(hn::Mul(LoadWide(row + i), centre_weight), box));
      r = hn::BitCast(dw, hn::ShiftRight<4>(hn::Add(v, hn::And(hn::ShiftRight<15>(v), fifteen))));
    }
    StoreNarrow(hn::Add(r, biases), out + i);
  }
  plain::BoxOut(row, i, n, filter, bias, sums, out);
}

#endif

const Kernels* Table() {
  static const Kernels kernels{hwy::TargetName(HWY_TARGET),
                               VerticalBytes,
                               Widen,
                               Horizontal,
                               SpreadBytes,
                               RoundBytes,
                               VerticalRound,
                               HalfRow,
                               DoubleFilter,
                               DoubleRows,
                               Adjust,
                               BoxRow};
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

HWY_EXPORT(Table);

namespace {

// The table of every set Highway compiled and this processor runs, found by
// letting Highway's own dispatch choose each in turn.
std::vector<const Kernels*> Probe() {
  std::vector<const Kernels*> sets;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    sets.insert(sets.begin(), HWY_DYNAMIC_DISPATCH(Table)());  // best first in Highway's list
  }
  hwy::SetSupportedTargetsForTest(0);
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  return sets;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

const std::vector<const Kernels*>& Supported() {
  static const std::vector<const Kernels*> sets = Probe();
  return sets;
}

const Kernels& Baseline() { return *Supported().front(); }

const Kernels& Best() {
  static const Kernels* const chosen = [] {
    const char* wanted = std::getenv("LUMIKADO_SIMD_TARGET");
    if (wanted && *wanted) {
      if (SameName(wanted, "BASELINE")) return &Baseline();
      for (const Kernels* k : Supported())
        if (SameName(wanted, k->name)) return k;
    }
    return Supported().back();
  }();
  return *chosen;
}

}  // namespace lumikado::simd

#endif  // HWY_ONCE
