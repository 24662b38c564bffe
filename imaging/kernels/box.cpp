// One row of the 3 x 3 box filter that Convolve3x3 uses for the blur and
// the sharpen: the column sums of three rows, then the box of three of them,
// in 16-bit lanes; the same bytes in every set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels/box.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_BOX_PLAIN
#define LUMIKADO_KERNELS_BOX_PLAIN

#include <algorithm>

// The plain loops, compiled once for any processor: the baseline and every
// vector kernel's tail.
namespace lumikado::simd::plain {

// (s * 7282) >> 16 is s div 9 for every box sum s of nine bytes.
constexpr uint16_t kDivideBy9 = 7282;
static_assert([] {
  for (uint32_t s = 0; s <= 9 * 255; ++s)
    if ((s * kDivideBy9) >> 16 != s / 9) return false;
  return true;
}());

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

}  // namespace lumikado::simd::plain

#endif  // LUMIKADO_KERNELS_BOX_PLAIN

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

void BoxRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n,
            BoxFilter filter, uint8_t bias, uint16_t* sums, uint8_t* out) {
  plain::ColumnSums(above, row, below, 0, n, sums);
  plain::BoxOut(row, 0, n, filter, bias, sums, out);
}

#else

// 16-bit lanes holding values from -32768 to 32767, clamped to bytes.
HWY_INLINE void StoreNarrow(VW v, uint8_t* p) {
  const DWB db;
  hn::StoreU(hn::DemoteTo(db, hn::BitCast(DS(), v)), db, p);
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

const BoxKernels* BoxKernelsTable() {
  static const BoxKernels kernels{BoxRow};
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

HWY_EXPORT(BoxKernelsTable);

const BoxKernels& ChosenBoxKernels() { return *HWY_DYNAMIC_DISPATCH(BoxKernelsTable)(); }

}  // namespace lumikado::simd

#endif  // HWY_ONCE
