#include "imaging/rotate.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/strips.h"

namespace lumikado {

namespace {

// A tile of 64 x 64 pixels reads 64 rows of 192 bytes and writes as many:
// both sides fit the first-level cache together.
constexpr int32_t kTile = 64;

// About this many bytes of the result between two polls of the progress.
constexpr size_t kBytesPerPoll = size_t{8} << 20;

}  // namespace

TBitmap TurnQuarter(const TBitmap& picture, TQuarterTurn turn, TProgress* progress) {
  const int32_t W = picture.Width(), H = picture.Height();
  TBitmap result;
  result.AllocateUninitialized(H, W);
  if (picture.Empty()) return result;
  // The result is w x h; its pixel (x, y) comes from the picture's
  // (y, H - 1 - x) turned clockwise, from (W - 1 - y, x) anticlockwise.
  const int32_t w = H, h = W;
  const bool clockwise = turn == TQuarterTurn::Clockwise;
  const std::vector<const TTriple*> src = picture.Rows();
  const std::vector<PTripleArray> dst = result.Rows();
  auto rows = [&](int32_t y0, int32_t y1) {
    for (int32_t ty = y0; ty < y1; ty += kTile) {
      const int32_t ty_end = std::min(y1, ty + kTile);
      for (int32_t tx = 0; tx < w; tx += kTile) {
        const int32_t tx_end = std::min(w, tx + kTile);
        for (int32_t y = ty; y < ty_end; ++y) {
          TTriple* out = dst[y];
          if (clockwise) {
            const TTriple* const* from = src.data() + (H - 1);
            for (int32_t x = tx; x < tx_end; ++x) out[x] = from[-x][y];
          } else {
            const int32_t sx = W - 1 - y;
            for (int32_t x = tx; x < tx_end; ++x) out[x] = src[x][sx];
          }
        }
      }
    }
  };
  const size_t row_bytes = static_cast<size_t>(w) * 3;
  const int32_t part =
      static_cast<int32_t>(std::max<size_t>(kTile, kBytesPerPoll / row_bytes / kTile * kTile));
  for (int32_t first = 0; first < h; first += part) {
    const int32_t end = std::min(h, first + part);
    ParallelRows(end - first, 2 * row_bytes,
                 [&](int32_t a, int32_t b) { rows(first + a, first + b); });
    if (progress) {
      progress->SetPermille(static_cast<int>(int64_t{end} * 1000 / h));
      progress->Poll();
    }
  }
  return result;
}

}  // namespace lumikado
