// Brightness and contrast of one slider pair: the per-byte table, the vector
// form of the same function, and the redraw of the view from the working copy.
#include "imaging/adjust.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/strips.h"

namespace lumikado {

namespace {

struct Contrast {
  int32_t a, q, h;
  explicit Contrast(int32_t c) : a(6 * c + 1), q(255 / std::abs(a)), h(std::abs(a) / 2) {}
};

bool Agrees(const simd::Kernels& kernels, const simd::AdjustParams& p,
            const std::array<uint8_t, 256>& table) {
  std::array<uint8_t, 256> ramp, out;
  std::iota(ramp.begin(), ramp.end(), 0);
  return kernels.Adjust(ramp.data(), out.data(), ramp.size(), p) == ramp.size() && out == table;
}

}  // namespace

std::array<uint8_t, 256> BrightnessContrastTable(int32_t t, int32_t c) {
  const Contrast k(c);
  const int32_t b = 4 * t;
  std::array<uint8_t, 256> table;
  for (int32_t p = 0; p < 256; ++p) {
    const int32_t d = p / k.q - k.h;
    int32_t v;
    if (k.a > 0) {
      v = d >= 0 ? (p > 255 - d ? 255 : p + d) : (p < -d ? 0 : p + d);
    } else {
      v = p - d;  // always within h .. 255
    }
    v = t > 0 ? (v > 255 - b ? 255 : v + b) : (v < -b ? 0 : v + b);
    table[p] = static_cast<uint8_t>(v);
  }
  return table;
}

simd::AdjustParams BrightnessContrastParams(int32_t t, int32_t c) {
  // p div q is (p * ceil(65536 / q)) >> 16 for every byte p when q > 1.
  const Contrast k(c);
  return simd::AdjustParams{static_cast<uint16_t>((65536 + k.q - 1) / k.q),
                            static_cast<uint16_t>(k.h), k.a > 0, static_cast<int16_t>(4 * t)};
}

namespace {

// Writes the adjusted rows of `from` into `to`, both of the same size.
void AdjustRows(const TPixelStore& from, TPixelStore& to, int32_t t, int32_t c,
                const std::array<uint8_t, 256>& table, const simd::Kernels& kernels,
                TProgress* progress) {
  const int32_t w = from.Width(), h = from.Height();
  const bool identity = t == 0 && c == 0;
  if (from.Lazy()) from.Data();  // writes its rows here, not from the strips
  // Rows that follow one another without gaps make one run per strip; a
  // window's rows lie apart, so they go row by row.
  const size_t row = static_cast<size_t>(w) * 3;
  const bool runs = from.Stride() == row && to.Stride() == row;
  const simd::AdjustParams params = BrightnessContrastParams(t, c);
  const bool vector = !identity && Agrees(kernels, params, table);
  auto span = [&](const uint8_t* in, uint8_t* out, size_t n) {
    if (identity) {
      std::memcpy(out, in, n);
      return;
    }
    const size_t done = vector ? kernels.Adjust(in, out, n, params) : 0;
    for (size_t i = done; i < n; ++i) out[i] = table[in[i]];
  };
  ParallelRowsInBands(h, 2 * row, progress, [&](int32_t y0, int32_t y1) {
    if (runs) {
      span(from.Row(y0), to.WritableRow(y0), static_cast<size_t>(y1 - y0) * row);
      return;
    }
    for (int32_t y = y0; y < y1; ++y) span(from.Row(y), to.WritableRow(y), row);
  });
}

}  // namespace

void AdjustView(TBitmap& view, const TBitmap& work, int32_t t, int32_t c,
                const simd::Kernels& kernels) {
  const int32_t w = work.Width(), h = work.Height();
  const std::array<uint8_t, 256> table = BrightnessContrastTable(t, c);
  if (view.Width() != w || view.Height() != h || work.Empty()) {
    // Only without a picture, when an empty working copy meets a blank view.
    view.Canvas().Draw(0, 0, work);
    const int32_t rows = std::min(h, view.Height()), bytes = 3 * std::min(w, view.Width());
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* row = reinterpret_cast<uint8_t*>(view.ScanLine(y));
      for (int32_t i = 0; i < bytes; ++i) row[i] = table[row[i]];
    }
    return;
  }
  if (!view.OwnsPixelsAlone()) {
    if (t == 0 && c == 0) {
      view.Canvas().Draw(0, 0, work);  // shares the working copy's pixels
      return;
    }
    view.AllocateUninitialized(w, h);
  }
  AdjustRows(*work.Handle(), *view.Handle(), t, c, table, kernels, nullptr);
}

TBitmap AdjustedCopy(const TBitmap& work, int32_t t, int32_t c, TProgress* progress,
                     const simd::Kernels& kernels) {
  TBitmap out;
  if (t == 0 && c == 0) {
    out = work;  // shares the working copy's pixels
    return out;
  }
  out.AllocateUninitialized(work.Width(), work.Height());
  if (work.Empty()) return out;
  AdjustRows(*work.Handle(), *out.Handle(), t, c, BrightnessContrastTable(t, c), kernels, progress);
  return out;
}

TPicturePreview AdjustPreview(const TBitmap& work, int32_t t, int32_t c) {
  TPicturePreview preview{work.Width(), work.Height(), {}};
  if (work.Empty()) return preview;
  auto rows = std::make_shared<const std::vector<const TTriple*>>(work.Rows());
  preview.Row = [work, rows, table = BrightnessContrastTable(t, c)](int32_t y, const int32_t* xs,
                                                                    int32_t n, TTriple* out) {
    const TTriple* row = (*rows)[y];
    for (int32_t i = 0; i < n; ++i) {
      const TTriple p = row[xs[i]];
      out[i] = TTriple{table[p.B], table[p.G], table[p.R]};
    }
  };
  return preview;
}

}  // namespace lumikado
