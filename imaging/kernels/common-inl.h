// What the vector code of several operations shares, compiled once for every
// vector set: foreach_target.h includes this header again for each set, which
// the toggle below lets through, as Highway's own per-set headers do.
#if defined(LUMIKADO_IMAGING_KERNELS_COMMON_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUMIKADO_IMAGING_KERNELS_COMMON_INL_H_
#undef LUMIKADO_IMAGING_KERNELS_COMMON_INL_H_
#else
#define LUMIKADO_IMAGING_KERNELS_COMMON_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace lumikado::simd {
namespace HWY_NAMESPACE {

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

HWY_INLINE VW LoadWide(const uint8_t* p) { return hn::PromoteTo(DW(), hn::LoadU(DWB(), p)); }

}  // namespace HWY_NAMESPACE
}  // namespace lumikado::simd
HWY_AFTER_NAMESPACE();

#endif  // LUMIKADO_IMAGING_KERNELS_COMMON_INL_H_
