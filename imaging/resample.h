// Area-averaging resampling of 24-bit bitmaps.
#pragma once

#include <cstdint>

#include "imaging/kernels.h"
#include "platform/bitmap.h"

namespace lumikado {

// A new W2 x H2 bitmap. The source is seen as a surface that is bilinear
// between pixel centres and flat beyond the outer ones; every target pixel
// gets the mean of that surface over its footprint, a window of
// (W / W2 - 0.000001) x (H / H2 - 0.000001) source pixels, rounded half to
// even. The source is only read; the caller owns the result.
//
// Raises, before anything is allocated: EAssertionFailed for a source
// narrower or lower than 1 pixel, EZeroDivide for a target side of 0, and
// EInvalidGraphic for a negative target side or a target larger than a
// picture may be.
TBitmap AreaResample(const TBitmap& source, int32_t W2, int32_t H2,
                     const simd::Kernels& kernels = simd::Best());

}  // namespace lumikado
