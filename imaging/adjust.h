// Brightness and contrast: the per-byte function of one slider pair, and the
// redraw of the view from the working copy that the sliders run.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/kernels.h"
#include "platform/bitmap.h"
#include "platform/longwork.h"

namespace lumikado {

// Contrast c, then brightness t (both -16 .. 16), of every byte value.
std::array<uint8_t, 256> BrightnessContrastTable(int32_t t, int32_t c);

// The same function in the form the vector kernels evaluate it. The redraw
// uses them only where they give the table's value for every byte.
simd::AdjustParams BrightnessContrastParams(int32_t t, int32_t c);

// Draws work onto view at (0, 0) and adjusts the bytes of work's rows in
// view. The view's own pixel store is written when it has one alone and of
// the right size; otherwise it gets a fresh one once, or, at t = c = 0,
// shares work's pixels.
void AdjustView(TBitmap& view, const TBitmap& work, int32_t t, int32_t c,
                const simd::Kernels& kernels = simd::Best());

// The adjusted working copy in a store of its own (or, at t = c = 0, sharing
// work's pixels): what AdjustView leaves in the view, made without touching
// it, so that long work stopped part way leaves the view as it was. With a
// progress, the rows go in bands and the progress is polled between them.
TBitmap AdjustedCopy(const TBitmap& work, int32_t t, int32_t c, TProgress* progress = nullptr,
                     const simd::Kernels& kernels = simd::Best());

// Pixel (x, y) of the adjusted working copy, computed from `work` alone.
// Keeps a reference to work's pixels, which nothing may write meanwhile.
TPicturePreview AdjustPreview(const TBitmap& work, int32_t t, int32_t c);

}  // namespace lumikado
