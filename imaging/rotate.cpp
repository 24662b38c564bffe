#include "imaging/rotate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/strips.h"

namespace lumikado {

namespace {

// A tile of 64 x 64 pixels: the rows it reads and the rows it writes (12 KB
// each) fit the first-level cache together.
constexpr int32_t kTile = 64;

// About this many bytes of the result between two polls of the progress.
constexpr size_t kBytesPerPoll = size_t{8} << 20;

// Writes the tile's columns into result rows: column j of the tile (the
// n - 1 - j'th when `reversed`) becomes pixels x0 to x0 + m - 1 of rows[j],
// for j from 0 to n - 1. Four bytes a pixel: the fourth lands on the next
// pixel, which is written next; each row's last pixel is written exactly,
// so nothing outside the tile is touched. Kept apart from the loops around
// it so that the compiler keeps its few values in registers.
[[gnu::noinline]] void WriteTile(const TTriple* tile, int32_t n, int32_t m, bool reversed,
                                 const PTripleArray* rows, int32_t x0) {
  for (int32_t j = 0; j < n; ++j) {
    auto* out = reinterpret_cast<uint8_t*>(rows[j] + x0);
    const auto* in = reinterpret_cast<const uint8_t*>(tile + (reversed ? n - 1 - j : j));
    for (int32_t i = 1; i < m; ++i, in += kTile * 3, out += 3) {
      uint32_t pixel;
      std::memcpy(&pixel, in, 4);
      std::memcpy(out, &pixel, 4);
    }
    std::memcpy(out, in, 3);
  }
}

// Result rows y0 to y1 - 1 of a picture `src` (W x H) turned into `dst`.
// A tile's source rows are copied side by side first: read in place, rows a
// multiple of 4 KB apart (a photo 8192 pixels wide) would all fall into the
// same few cache sets and push each other out.
void TurnRows(const std::vector<const TTriple*>& src, const std::vector<PTripleArray>& dst,
              int32_t W, int32_t H, bool clockwise, int32_t y0, int32_t y1) {
  const int32_t w = H;  // the result's width
  // One pixel more than a tile: the last pixel's four-byte read stays inside.
  std::vector<TTriple> tile(static_cast<size_t>(kTile) * kTile + 1);
  for (int32_t ty = y0; ty < y1; ty += kTile) {
    const int32_t n = std::min(y1 - ty, kTile);  // result rows of the tile
    // The result's row ty + j is the source's column c0 + j clockwise, and
    // c0 + n - 1 - j anticlockwise.
    const int32_t c0 = clockwise ? ty : W - ty - n;
    for (int32_t tx = 0; tx < w; tx += kTile) {
      const int32_t m = std::min(w - tx, kTile);  // result columns of the tile
      // Tile row i: the source row that becomes the result's column tx + i.
      for (int32_t i = 0; i < m; ++i) {
        const TTriple* row = src[clockwise ? H - 1 - (tx + i) : tx + i] + c0;
        TTriple* to = tile.data() + static_cast<ptrdiff_t>(i) * kTile;
        if (n == kTile) {
          std::memcpy(to, row, sizeof(TTriple) * kTile);  // a fixed size: no call
        } else {
          std::copy(row, row + n, to);
        }
      }
      WriteTile(tile.data(), n, m, !clockwise, dst.data() + ty, tx);
    }
  }
}

}  // namespace

TBitmap TurnQuarter(const TBitmap& picture, TQuarterTurn turn, TProgress* progress) {
  const int32_t W = picture.Width(), H = picture.Height();
  TBitmap result;
  result.AllocateUninitialized(H, W);
  if (picture.Empty()) return result;
  // The result is H x W; its pixel (x, y) comes from the picture's
  // (y, H - 1 - x) turned clockwise, from (W - 1 - y, x) anticlockwise.
  const bool clockwise = turn == TQuarterTurn::Clockwise;
  const std::vector<const TTriple*> src = picture.Rows();
  const std::vector<PTripleArray> dst = result.Rows();
  const size_t row_bytes = static_cast<size_t>(H) * 3;
  // The rows between two polls, in whole tiles.
  const int32_t part =
      static_cast<int32_t>(std::max<size_t>(kTile, kBytesPerPoll / row_bytes / kTile * kTile));
  for (int32_t first = 0; first < W; first += part) {
    const int32_t end = std::min(W, first + part);
    ParallelRows(end - first, 2 * row_bytes, [&](int32_t a, int32_t b) {
      TurnRows(src, dst, W, H, clockwise, first + a, first + b);
    });
    if (progress) {
      progress->SetPermille(static_cast<int>(int64_t{end} * 1000 / W));
      progress->Poll();
    }
  }
  return result;
}

}  // namespace lumikado
