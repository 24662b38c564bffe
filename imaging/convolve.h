// 3 x 3 integer convolution of a pixel store, with the two small routines of
// EffectBass that it uses.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/kernels.h"
#include "platform/bitmap.h"
#include "platform/longwork.h"

namespace lumikado {

// Nine weights in row-major order: index (dy + 1) * 3 + (dx + 1) weighs the
// neighbour at row offset dy and column offset dx.
using TKernel3x3 = std::array<int16_t, 9>;

inline constexpr TKernel3x3 kSharpenKernel = {-1, -1, -1, -1, 24, -1, -1, -1, -1};  // divisor 16
inline constexpr TKernel3x3 kBlurKernel = {1, 1, 1, 1, 1, 1, 1, 1, 1};              // divisor 9

// Gives target the size of source (every bitmap is 24-bit already). The
// target's pixels are left for the caller to write, every one of them.
void PrepareBitmaps(TBitmap& source, TBitmap& target);

// 255 at or above 255, 0 at or below 0, else the value.
uint8_t ClampByte(int32_t value);

// Takes the pixel store over and returns a new one: every byte becomes
// ClampByte(sum div divisor + bias), the sum running over the 3 x 3
// neighbourhood with the picture's edge pixels standing in for the missing
// neighbours, div truncating toward zero. A divisor of 0 returns the store
// it was given, unfiltered.
// With a progress, the rows go in bands and the progress is polled between
// them (EAbort once the user has stopped the work); the store passed in is
// then only read, never handed back.
HBITMAP Convolve3x3(HBITMAP pixels, TKernel3x3 kernel, uint8_t divisor, uint8_t bias,
                    const simd::Kernels& kernels = simd::Best(), TProgress* progress = nullptr);

// Pixel (x, y) of Convolve3x3's result, computed from `source` alone: a look
// at the filtered picture while the filter runs. Keeps a reference to the
// source's pixels, which nothing may write while the preview lives.
TPicturePreview ConvolvePreview(const TBitmap& source, TKernel3x3 kernel, uint8_t divisor,
                                uint8_t bias);

}  // namespace lumikado
