// AreaResample to exactly twice on both axes, in integers: each target byte
// weighs its source byte 3 and the neighbour on its side 1, on each axis.
// The x86 sets filter a row with one byte shuffle and one multiply-add;
// other sets run the plain loops.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels/doubling.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_DOUBLING_PLAIN
#define LUMIKADO_KERNELS_DOUBLING_PLAIN

// The plain loops, compiled once for any processor: the baseline and every
// vector kernel's tail.
namespace lumikado::simd::plain {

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

#endif  // LUMIKADO_KERNELS_DOUBLING_PLAIN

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

#else

void DoubleFilter(const uint8_t* row, int32_t w, uint16_t* h) {
  plain::DoubleFilter(row, w, 0, 2 * w, h);
}
size_t DoubleRows(const uint16_t* above, const uint16_t* centre, const uint16_t* below, size_t n,
                  uint8_t* upper, uint8_t* lower, uint32_t* ties) {
  return plain::DoubleRows(above, centre, below, 0, n, upper, lower, ties, 0);
}

#endif

const DoublingKernels* DoublingKernelsTable() {
  static const DoublingKernels kernels{DoubleFilter, DoubleRows};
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

HWY_EXPORT(DoublingKernelsTable);

const DoublingKernels& ChosenDoublingKernels() {
  return *HWY_DYNAMIC_DISPATCH(DoublingKernelsTable)();
}

}  // namespace lumikado::simd

#endif  // HWY_ONCE
