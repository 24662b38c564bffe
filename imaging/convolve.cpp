// 3 x 3 integer convolution: a fast box-sum path for the two filters of the
// adjust tab, and the plain nine-term sum for any other kernel.
#include "imaging/convolve.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/strips.h"

namespace lumikado {

void PrepareBitmaps(TBitmap& source, TBitmap& target) {
  target.AllocateUninitialized(source.Width(), source.Height());
}

uint8_t ClampByte(int32_t value) {
  if (value >= 255) return 255;
  if (value <= 0) return 0;
  return static_cast<uint8_t>(value);
}

namespace {

// The nine-term sum at (x, y) of a picture given by its rows.
TTriple ConvolvedPixel(const TTriple* const* rows, int32_t maxX, int32_t maxY, int32_t x, int32_t y,
                       const TKernel3x3& kernel, uint8_t divisor, uint8_t bias) {
  const int32_t columns[3] = {std::max(x - 1, 0), x, std::min(x + 1, maxX)};
  const TTriple* const three[3] = {rows[std::max(y - 1, 0)], rows[y], rows[std::min(y + 1, maxY)]};
  int32_t sumR = 0, sumG = 0, sumB = 0;
  int k = 0;
  for (const TTriple* row : three) {
    for (int32_t xx : columns) {
      sumB += row[xx].B * kernel[k];
      sumG += row[xx].G * kernel[k];
      sumR += row[xx].R * kernel[k];
      ++k;
    }
  }
  TTriple out;
  out.R = ClampByte(sumR / divisor + bias);
  out.G = ClampByte(sumG / divisor + bias);
  out.B = ClampByte(sumB / divisor + bias);
  return out;
}

}  // namespace

TPicturePreview ConvolvePreview(const TBitmap& source, TKernel3x3 kernel, uint8_t divisor,
                                uint8_t bias) {
  TPicturePreview preview{source.Width(), source.Height(), {}};
  if (source.Empty()) return preview;
  auto rows = std::make_shared<const std::vector<const TTriple*>>(source.Rows());
  const bool blur = kernel == kBlurKernel && divisor == 9;
  const bool box = blur || (kernel == kSharpenKernel && divisor == 16);
  preview.Row = [source, rows, kernel, divisor, bias, blur, box](int32_t y, const int32_t* xs,
                                                                 int32_t n, TTriple* out) {
    const int32_t maxX = source.Width() - 1, maxY = source.Height() - 1;
    if (divisor == 0) {
      for (int32_t i = 0; i < n; ++i) out[i] = (*rows)[y][xs[i]];
      return;
    }
    if (!box) {
      for (int32_t i = 0; i < n; ++i)
        out[i] = ConvolvedPixel(rows->data(), maxX, maxY, xs[i], y, kernel, divisor, bias);
      return;
    }
    // Both filters of the adjust tab from the 3 x 3 box sum, as the filter
    // itself computes them.
    const uint8_t* three[3] = {reinterpret_cast<const uint8_t*>((*rows)[std::max(y - 1, 0)]),
                               reinterpret_cast<const uint8_t*>((*rows)[y]),
                               reinterpret_cast<const uint8_t*>((*rows)[std::min(y + 1, maxY)])};
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = xs[i];
      const int32_t at[3] = {3 * std::max(x - 1, 0), 3 * x, 3 * std::min(x + 1, maxX)};
      uint8_t value[3];
      for (int ch = 0; ch < 3; ++ch) {
        int32_t sum = 0;
        for (const uint8_t* row : three) sum += row[at[0] + ch] + row[at[1] + ch] + row[at[2] + ch];
        const int32_t centre = three[1][at[1] + ch];
        value[ch] = ClampByte((blur ? sum / 9 : (25 * centre - sum) / 16) + bias);
      }
      out[i] = TTriple{value[0], value[1], value[2]};
    }
  };
  return preview;
}

HBITMAP Convolve3x3(HBITMAP pixels, TKernel3x3 kernel, uint8_t divisor, uint8_t bias,
                    const simd::Kernels& kernels, TProgress* progress) {
  TBitmap src, dst;
  src.SetHandle(std::move(pixels));
  if (divisor == 0) return src.ReleaseHandle();  // nothing to divide by: the picture stays
  PrepareBitmaps(src, dst);
  const int32_t maxX = src.Width() - 1, maxY = src.Height() - 1;
  if (maxX < 0 || maxY < 0) return dst.ReleaseHandle();
  // Reading through the const bitmap leaves a store shared with other
  // bitmaps shared: the filter never writes it.
  const std::vector<const TTriple*> rows = std::as_const(src).Rows();
  const std::vector<PTripleArray> out = dst.Rows();
  auto above = [&](int32_t y) { return rows[std::max(y - 1, 0)]; };
  auto below = [&](int32_t y) { return rows[std::min(y + 1, maxY)]; };

  // Both filters of the adjust tab are sums of the 3 x 3 box: the blur
  // divides it by 9, the sharpen takes it from 25 times the centre.
  const bool blur = kernel == kBlurKernel && divisor == 9;
  if (blur || (kernel == kSharpenKernel && divisor == 16)) {
    const size_t n = 3 * static_cast<size_t>(maxX + 1);
    ParallelRowsInBands(maxY + 1, 2 * n, progress, [&](int32_t y0, int32_t y1) {
      std::vector<uint16_t> sums(n + 6);
      for (int32_t y = y0; y < y1; ++y) {
        auto bytes = [](const TTriple* row) { return reinterpret_cast<const uint8_t*>(row); };
        kernels.BoxRow(bytes(above(y)), bytes(rows[y]), bytes(below(y)), n,
                       blur ? simd::BoxFilter::Blur : simd::BoxFilter::Sharpen, bias, sums.data(),
                       reinterpret_cast<uint8_t*>(out[y]));
      }
    });
    return dst.ReleaseHandle();
  }

  ParallelRowsInBands(
      maxY + 1, 6 * static_cast<size_t>(maxX + 1), progress, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
          for (int32_t x = 0; x <= maxX; ++x)
            out[y][x] = ConvolvedPixel(rows.data(), maxX, maxY, x, y, kernel, divisor, bias);
      });
  return dst.ReleaseHandle();
}

}  // namespace lumikado
