// The brightness and contrast of one slider pair evaluated arithmetically
// on every byte, in place of a look-up per byte, which vectors cannot do
// cheaply; the caller uses it only where it gives the table's bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels/brightness_contrast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_ADJUST_PLAIN
#define LUMIKADO_KERNELS_ADJUST_PLAIN

#include <algorithm>

// The plain loops, compiled once for any processor: the baseline and every
// vector kernel's tail.
namespace lumikado::simd::plain {

inline uint8_t AdjustOne(uint8_t in, const AdjustParams& p) {
  const int32_t q = (in * p.divide_by_q) >> 16;
  int32_t v = p.positive ? std::clamp(in + q - p.h, 0, 255) : in + p.h - q;
  return static_cast<uint8_t>(std::clamp(v + p.brightness, 0, 255));
}

inline size_t Adjust(const uint8_t* in, uint8_t* out, size_t i, size_t n, const AdjustParams& p) {
  for (; i < n; ++i) out[i] = AdjustOne(in[i], p);
  return n;
}

}  // namespace lumikado::simd::plain

#endif  // LUMIKADO_KERNELS_ADJUST_PLAIN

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

size_t Adjust(const uint8_t* in, uint8_t* out, size_t n, const AdjustParams& p) {
  return plain::Adjust(in, out, 0, n, p);
}

#else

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

#endif

const AdjustKernels* AdjustKernelsTable() {
  static const AdjustKernels kernels{Adjust};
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

HWY_EXPORT(AdjustKernelsTable);

const AdjustKernels& ChosenAdjustKernels() { return *HWY_DYNAMIC_DISPATCH(AdjustKernelsTable)(); }

}  // namespace lumikado::simd

#endif  // HWY_ONCE
