// The bilinear surface integrated over a box is a product of one weight per
// source column and one per source row, so the resampler runs as two passes
// of weighted sums: one along the rows and one along the columns, with the
// weights of every target column and row computed once. The fewer of the
// two row counts (source or target) goes through the horizontal pass, the
// costlier one.
//
// The passes run in single precision, whose error is bounded: a value that
// lands farther than that bound from a rounding boundary (a half) rounds
// exactly as the mean does. The rare value closer than that is computed
// again by the formula itself, cell by cell in double precision.
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/exceptions.h"
#include "platform/strips.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {

// Target columns per strip: the passes work on one strip of target columns
// at a time, so their buffers stay small whatever the size of the picture.
constexpr int64_t kStripWeights = int64_t{1} << 16;

// Floats after the last pixel of a buffer that the horizontal pass reads or
// writes.
constexpr size_t kPad = 16;

// The window of a target pixel on one axis is trimmed by this much at its
// far end.
constexpr double kTrim = 0.000001;

// The weights of one target pixel on one axis: source pixels first ..
// first + count - 1.
struct Taps {
  int32_t first = 0;
  int32_t count = 0;
};

// An upper bound of Taps::count on an axis of n source pixels.
int32_t MaxTaps(double ratio, int32_t n) {
  return static_cast<int32_t>(std::min<double>(n, std::floor(ratio) + 4));
}

// The part of cell i (from pixel centre i to pixel centre i + 1) that the
// window lo .. hi covers: its length, and its middle measured from the
// cell's start.
void Coverage(int64_t i, double lo, double hi, double& cover, double& mid) {
  const double start = static_cast<double>(i);
  if (start > lo && start + 1 < hi) {  // the whole cell
    cover = 1.0;
    mid = 0.5;
  } else if (start <= lo && start + 1 < hi) {  // the window starts in the cell
    cover = 1 - (lo - start);
    mid = ((lo - start) + 1) / 2;
  } else if (start > lo && start + 1 >= hi) {  // the window ends in the cell
    cover = hi - start;
    mid = cover / 2;
  } else {  // the window lies inside the cell
    cover = hi - lo;
    mid = ((hi - start) + (lo - start)) / 2;
  }
}

// The window of target pixel t on one axis, from t * ratio - 0.5 to
// (t + 1) * ratio - 0.500001, covers parts of cells; the outer cells end at
// the outer pixel at both ends. The surface over the covered part of a cell
// weighs the cell's two end pixels by (1 - mid) and mid, times its length.
Taps AxisWeights(double ratio, int32_t n, int64_t t, double* w) {
  const double lo = static_cast<double>(t) * ratio - 0.5;
  const double hi = static_cast<double>(t + 1) * ratio - 0.500001;
  const int64_t c0 = static_cast<int64_t>(std::floor(lo));
  const int64_t c1 = static_cast<int64_t>(std::floor(hi));
  if (c1 < c0) return {};
  auto pixel = [n](int64_t i) { return static_cast<int32_t>(std::clamp<int64_t>(i, 0, n - 1)); };
  const Taps taps{pixel(c0), pixel(c1 + 1) - pixel(c0) + 1};
  std::fill(w, w + taps.count, 0.0);
  for (int64_t i = c0; i <= c1; ++i) {
    double cover, mid;
    Coverage(i, lo, hi, cover, mid);
    w[pixel(i) - taps.first] += cover * (1 - mid);
    w[pixel(i + 1) - taps.first] += cover * mid;
  }
  return taps;
}

// Target pixels straight from the formula, cell by cell and in the order of
// its terms, so that even a mean that lies exactly on a half is rounded as
// the formula rounds it: the rare values that the single precision leaves
// near a rounding boundary, and whole pictures magnified so much that a
// window is narrower than its trim.
class ExactPixels {
 public:
  ExactPixels(const std::vector<const TTriple*>& rows, int32_t W, int32_t H, double xRatio,
              double yRatio, double areaRatio)
      : rows_(rows), W_(W), H_(H), xRatio_(xRatio), yRatio_(yRatio), areaRatio_(areaRatio) {}

  // Blue, green and red of target pixel (x, y).
  void Pixel(int32_t x, int32_t y, uint8_t* bgr) const {
    const double winL = x * xRatio_ - 0.5, winR = (x + 1.0) * xRatio_ - 0.500001;
    const double winT = y * yRatio_ - 0.5, winB = (y + 1.0) * yRatio_ - 0.500001;
    double acc[3] = {0, 0, 0};
    const int64_t lastY = static_cast<int64_t>(std::floor(winB));
    const int64_t lastX = static_cast<int64_t>(std::floor(winR));
    for (int64_t iy = static_cast<int64_t>(std::floor(winT)); iy <= lastY; ++iy) {
      const TTriple* rowA = rows_[iy < 0 ? 0 : iy];
      const TTriple* rowB = rows_[iy + 1 > H_ - 1 ? H_ - 1 : iy + 1];
      double covY, midY;
      Coverage(iy, winT, winB, covY, midY);
      for (int64_t ix = static_cast<int64_t>(std::floor(winL)); ix <= lastX; ++ix) {
        const int64_t a = ix < 0 ? 0 : ix, b = ix + 1 > W_ - 1 ? W_ - 1 : ix + 1;
        double covX, midX;
        Coverage(ix, winL, winR, covX, midX);
        const double area = covX * covY;
        auto add = [&](double& sum, double p00, double p10, double p01, double p11) {
          const double k0 = p00, kx = p10 - p00, ky = p01 - p00, kxy = p11 + p00 - p10 - p01;
          sum += area * (kx * midX + kxy * midX * midY + ky * midY + k0);
        };
        add(acc[0], rowA[a].B, rowA[b].B, rowB[a].B, rowB[b].B);
        add(acc[1], rowA[a].G, rowA[b].G, rowB[a].G, rowB[b].G);
        add(acc[2], rowA[a].R, rowA[b].R, rowB[a].R, rowB[b].R);
      }
    }
    for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>(Round(acc[c] / areaRatio_));
  }

 private:
  const std::vector<const TTriple*>& rows_;
  int32_t W_, H_;
  double xRatio_, yRatio_, areaRatio_;
};

// The horizontal weights of one strip of target columns, every pixel padded
// to the same number of taps with zeros, as simd::Kernels::Horizontal reads
// them, or, where each group of four values finds its bytes within sixteen
// bytes of the source row, as simd::Kernels::SpreadBytes reads them.
struct Strip {
  int32_t x0 = 0, count = 0;
  int32_t source0 = 0, source_count = 0;  // the source columns it reads
  int taps = 0;                           // after padding
  int most_taps = 0;                      // before padding
  bool adjacent = true;                   // see simd::Kernels::Horizontal
  std::vector<int32_t> first3;            // per pixel, floats from source0
  // The weights begin on a 64-byte boundary, so that no load of a vector of
  // them straddles two cache lines.
  std::vector<float> w4_memory;
  float* w4 = nullptr;
  // For SpreadBytes, when `spread`: `values` (three a pixel, rounded up to
  // eight) and the weights of tap k from ws[k * values] on.
  bool spread = false;
  size_t values = 0;
  std::vector<int32_t> base;
  std::vector<uint8_t> pick;
  std::vector<float> ws;

  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;
  // bytes: the horizontal pass may read the source bytes straight away.
  Strip(double ratio, int32_t W, int32_t x0_, int32_t count_, bool bytes) : x0(x0_), count(count_) {
    const int32_t cap = MaxTaps(ratio, W);
    std::vector<double> w(static_cast<size_t>(count) * cap);
    std::vector<Taps> t(count);
    for (int32_t x = 0; x < count; ++x) {
      t[x] = AxisWeights(ratio, W, x0 + x, &w[static_cast<size_t>(x) * cap]);
      most_taps = std::max(most_taps, t[x].count);
    }
    taps = std::max(most_taps, 1);
    // A pixel near the right edge starts further left, behind zero weights,
    // so that every pixel reads `taps` pixels inside the picture.
    auto start = [&](int32_t x) { return std::min(t[x].first, W - taps); };
    source0 = start(0);
    source_count = start(count - 1) + taps - source0;
    first3.resize(count);
    for (int32_t x = 0; x < count; ++x) {
      first3[x] = 3 * (start(x) - source0);
      if (x > 0 && first3[x] - first3[x - 1] > 3) adjacent = false;
    }
    // Weight k of the padded taps of pixel x.
    auto weight = [&](int32_t x, int k) {
      const int skip = k - (t[x].first - start(x));
      return skip >= 0 && skip < t[x].count
                 ? static_cast<float>(w[static_cast<size_t>(x) * cap + skip])
                 : 0.0f;
    };
    if (bytes && Spread(W, start, weight)) return;
    w4_memory.assign(simd::WeightIndex(count - 1, taps, taps - 1) + 4 + 16, 0.0f);
    const uintptr_t address = reinterpret_cast<uintptr_t>(w4_memory.data());
    w4 = w4_memory.data() + (64 - address % 64) % 64 / sizeof(float);
    for (int32_t x = 0; x < count; ++x)
      for (int k = 0; k < taps; ++k) {
        float* slot = w4 + simd::WeightIndex(x, taps, k);
        std::fill(slot, slot + 4, weight(x, k));
      }
  }

 private:
  // The groups of SpreadBytes, if every one finds its bytes within sixteen
  // bytes of a row of W pixels.
  template <typename Start, typename Weight>
  bool Spread(int32_t W, const Start& start, const Weight& weight) {
    const size_t row_bytes = 3 * static_cast<size_t>(W), n = 3 * static_cast<size_t>(count);
    if (row_bytes < 16) return false;
    values = (n + 7) & ~size_t{7};
    base.assign(values / 4, 0);
    pick.assign(4 * values, 0x80);
    ws.assign(taps * values, 0.0f);
    auto first_byte = [&](size_t j) {
      return 3 * static_cast<size_t>(start(static_cast<int32_t>(j / 3))) + j % 3;
    };
    for (size_t g = 0; 4 * g < n; ++g) {
      const size_t end = std::min(n, 4 * g + 4);
      size_t lo = first_byte(4 * g), hi = lo;
      for (size_t j = 4 * g; j < end; ++j) {
        lo = std::min(lo, first_byte(j));
        hi = std::max(hi, first_byte(j));
      }
      if (hi + 3 * (taps - 1) - lo > 15) return false;
      base[g] = static_cast<int32_t>(std::min(lo, row_bytes - 16));
      for (size_t j = 4 * g; j < end; ++j) {
        pick[4 * j] = static_cast<uint8_t>(first_byte(j) - base[g]);
        for (int k = 0; k < taps; ++k) ws[k * values + j] = weight(static_cast<int32_t>(j / 3), k);
      }
    }
    spread = true;
    return true;
  }
};

// How far a single-precision value may lie from the exact mean, per unit of
// the mean, for sums of nonnegative terms with nonnegative weights and the
// given numbers of taps: each product, sum and weight rounding adds at most
// one unit of 2^-24 of the value, and the value lies within that of the
// mean. Relative to the value, the bound leaves dark values, whose halves
// the trim moves by less than 255 times 2^-24, to the single precision too.
float Margin(int x_taps, int y_taps) {
  return static_cast<float>((x_taps + y_taps + 4) * std::ldexp(1.0, -24) * 1.02);
}

// The buffers of one strip of target rows: each strip of rows that runs on
// its own thread has its own.
struct RowWork {
  std::vector<double> wyd;  // vertical weights of the target row
  std::vector<float> wyf;   // the same, divided by the area ratio
  std::vector<uint32_t> near;
};

class Resampler {
 public:
  Resampler(const TBitmap& source, TBitmap& result, double xRatio, double yRatio, double areaRatio,
            const simd::Kernels& kernels)
      : k_(kernels),
        W_(source.Width()),
        H_(source.Height()),
        W2_(result.Width()),
        H2_(result.Height()),
        xRatio_(xRatio),
        yRatio_(yRatio),
        areaRatio_(areaRatio),
        src_(source.Rows()),
        dst_(result.Rows()),
        exact_(src_, W_, H_, xRatio, yRatio, areaRatio) {}

  void Run() {
    if (W_ == 2 * W2_ && H_ == 2 * H2_ && areaRatio_ == 4.0) {
      Halve();
      return;
    }
    if (int64_t{W2_} == 2 * int64_t{W_} && int64_t{H2_} == 2 * int64_t{H_} && areaRatio_ == 0.25) {
      Double();
      return;
    }
    if (xRatio_ <= kTrim || yRatio_ <= kTrim) {
      // Windows narrower than their trim have negative weights, outside what
      // the single-precision bound covers.
      ParallelRows(H2_, static_cast<size_t>(W2_) * 64, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
          uint8_t* out = reinterpret_cast<uint8_t*>(dst_[y]);
          for (int32_t x = 0; x < W2_; ++x) exact_.Pixel(x, y, out + 3 * x);
        }
      });
      return;
    }
    const int32_t width =
        static_cast<int32_t>(std::clamp<int64_t>(kStripWeights / MaxTaps(xRatio_, W_), 1, W2_));
    for (int32_t x0 = 0; x0 < W2_; x0 += width) {
      const Strip strip(xRatio_, W_, x0, std::min(width, W2_ - x0), H2_ > H_);
      // About the bytes one target row reads and writes.
      const double source_rows = std::max(yRatio_, 1.0);
      const size_t row_bytes = static_cast<size_t>(
          3.0 * (strip.source_count * source_rows + strip.count) * sizeof(float));
      ParallelRows(H2_, row_bytes, [&](int32_t y0, int32_t y1) {
        RowWork work{std::vector<double>(MaxTaps(yRatio_, H_)),
                     std::vector<float>(MaxTaps(yRatio_, H_)),
                     {}};
        if (H2_ <= H_) {
          VerticalFirst(strip, y0, y1, work);
        } else {
          HorizontalFirst(strip, y0, y1, work);
        }
      });
    }
  }

 private:
  // Halving both sides, in integers. On each axis the window of target pixel
  // x runs from 2x - 0.5 to 2x + 1.5 - t (t = 0.000001): half of cell 2x - 1,
  // all of cell 2x and half of cell 2x + 1 less t. Without the trim the
  // weights of source pixels 2x - 1 .. 2x + 2 would be 1/8, 7/8, 7/8, 1/8
  // (the edge pixel taking the weights of the pixels beyond it), and the mean
  // would be S / 256 with the integer S of simd::Kernels::HalfRow. The trim
  // lowers only the weights of pixels 2x + 1 and 2x + 2, each by less than
  // t, so the exact mean lies below S / 256 by less than 255 * 4 t / 4 <
  // 0.0003, and by more than 1e-8 when any pixel in a trimmed row or column
  // is above 0 (exactly S / 256 otherwise). The formula's double precision
  // adds an error far below 1e-8. Hence:
  // - S mod 256 other than 128: S / 256 lies at least 1/256 from a half, and
  //   the mean rounds as S / 256 does.
  // - S mod 256 = 128 (S / 256 = k + 0.5): the mean lies just below the
  //   half and rounds to k, unless every pixel of the trimmed rows and
  //   columns is 0; then it is exactly k + 0.5, every term of the formula is
  //   exact, and it rounds to the even neighbour: up when k is odd, which
  //   are the only halves simd::Kernels::HalfRow reports.
  void Halve() const {
    ParallelRows(H2_, static_cast<size_t>(W_) * 3 * 2, [&](int32_t y0, int32_t y1) {
      std::vector<uint16_t> scratch(simd::HalfScratch(W2_));
      std::vector<uint32_t> ties(static_cast<size_t>(W2_) * 3);
      for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* rows[4];
        for (int r = 0; r < 4; ++r)
          rows[r] = reinterpret_cast<const uint8_t*>(src_[std::clamp(2 * y - 1 + r, 0, H_ - 1)]);
        uint8_t* out = reinterpret_cast<uint8_t*>(dst_[y]);
        const size_t found = k_.HalfRow(rows, W2_, y, y > y0, scratch.data(), out, ties.data());
        for (size_t i = 0; i < found; ++i) {
          const uint32_t j = ties[i];
          if (TrimmedAreBlack(static_cast<int32_t>(j / 3), y, j % 3)) ++out[j];
        }
      }
    });
  }

  // Whether channel c is 0 in every source pixel of the halving's window of
  // (x, y) that lies in a trimmed row or column.
  bool TrimmedAreBlack(int32_t x, int32_t y, uint32_t c) const {
    for (int r = 0; r < 4; ++r) {
      const int32_t row = std::clamp(2 * y - 1 + r, 0, H_ - 1);
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src_[row]);
      for (int k = 0; k < 4; ++k) {
        const int32_t column = std::clamp(2 * x - 1 + k, 0, W_ - 1);
        if ((row > 2 * y || column > 2 * x) && bytes[3 * column + c] != 0) return false;
      }
    }
    return true;
  }

  // Doubling both sides, in integers. On each axis the window of target
  // pixel 2k runs from k - 0.5 to k - t (t = 0.000001), and that of 2k + 1
  // from k to k + 0.5 - t, each inside one cell. Without the trim the
  // weights, as parts of the window, would be 1/4 and 3/4 for source pixels
  // k - 1 and k in 2k, 3/4 and 1/4 for pixels k and k + 1 in 2k + 1 (the
  // edge pixel taking the weights of the pixels beyond it), and the mean
  // would be S / 16 with the integer S of simd::Kernels::DoubleRows. The trim
  // lowers every weight: those of 2k + 1 by t each, that of pixel k in 2k by
  // 2t, and that of pixel k - 1 in 2k only by about t^2. So the exact mean
  // lies below S / 16, by less than 255 * 4t < 0.002, and by more than t / 5
  // when any pixel whose weight on either axis drops by t or more is above 0:
  // every pixel of the window but (k - 1, l - 1) of target pixel (2k, 2l).
  // The formula's double precision adds an error far below t / 5. Hence:
  // - S mod 16 other than 8: S / 16 lies at least 1/16 from a half, and the
  //   mean rounds as S / 16 does.
  // - S mod 16 = 8: the mean lies below the half and rounds down, unless
  //   every pixel but (k - 1, l - 1) of target pixel (2k, 2l) is 0; then S is
  //   that pixel's value, below 256, and the formula itself settles the rare
  //   value.
  void Double() const {
    const size_t n = 6 * static_cast<size_t>(W_);
    ParallelRows(H_, 2 * n, [&](int32_t l0, int32_t l1) {
      // Source row l filtered, kept in slot (l + 1) mod 3 while the target
      // rows of rows l - 1 .. l + 1 need it.
      std::vector<uint16_t> ring(3 * n);
      auto slot = [&](int32_t l) { return ring.data() + static_cast<size_t>((l + 1) % 3) * n; };
      auto filter = [&](int32_t l) {
        k_.DoubleFilter(reinterpret_cast<const uint8_t*>(src_[std::clamp(l, 0, H_ - 1)]), W_,
                        slot(l));
      };
      std::vector<uint32_t> ties(n);
      filter(l0 - 1);
      filter(l0);
      for (int32_t l = l0; l < l1; ++l) {
        filter(l + 1);
        uint8_t* upper = reinterpret_cast<uint8_t*>(dst_[2 * l]);
        const size_t found =
            k_.DoubleRows(slot(l - 1), slot(l), slot(l + 1), n, upper,
                          reinterpret_cast<uint8_t*>(dst_[2 * l + 1]), ties.data());
        for (size_t i = 0; i < found; ++i) {
          const uint32_t j = ties[i], x = j / 3;
          if (x % 2 == 0 && CornerAlone(static_cast<int32_t>(x / 2), l, j % 3)) {
            uint8_t bgr[3];
            exact_.Pixel(static_cast<int32_t>(x), 2 * l, bgr);
            upper[j] = bgr[j % 3];
          }
        }
      }
    });
  }

  // Whether channel c of target pixel (2k, 2l) of the doubling rests on
  // source pixel (k - 1, l - 1) alone: the other three pixels of its window
  // are 0 in that channel.
  bool CornerAlone(int32_t k, int32_t l, uint32_t c) const {
    if (k < 1 || l < 1) return false;  // then (k - 1, l - 1) stands for another pixel too
    auto byte = [&](int32_t x, int32_t y) {
      return reinterpret_cast<const uint8_t*>(src_[y])[3 * x + c];
    };
    return byte(k, l) == 0 && byte(k - 1, l) == 0 && byte(k, l - 1) == 0;
  }

  // The vertical weights of target row y, divided by the area ratio.
  Taps RowWeights(int32_t y, RowWork& work) const {
    Taps t = AxisWeights(yRatio_, H_, y, work.wyd.data());
    for (int32_t k = 0; k < t.count; ++k)
      work.wyf[k] = static_cast<float>(work.wyd[k] / areaRatio_);
    return t;
  }

  // Recomputes the values of one target row of the strip that the single
  // precision left too near a rounding boundary.
  void Settle(const Strip& s, int32_t y, const RowWork& work, size_t found) const {
    uint8_t* out = reinterpret_cast<uint8_t*>(dst_[y] + s.x0);
    uint8_t bgr[3];
    int64_t done = -1;  // the pixel in bgr
    for (size_t i = 0; i < found; ++i) {
      const uint32_t pixel = work.near[i] / 3;
      if (pixel != done) exact_.Pixel(s.x0 + static_cast<int32_t>(pixel), y, bgr);
      done = pixel;
      out[work.near[i]] = bgr[work.near[i] % 3];
    }
  }

  void VerticalFirst(const Strip& s, int32_t y0, int32_t y1, RowWork& work) const {
    const size_t n = static_cast<size_t>(s.count) * 3;
    std::vector<float> columns(static_cast<size_t>(s.source_count) * 3 + kPad, 0.0f);
    std::vector<float> values(n + kPad, 0.0f);
    std::vector<const uint8_t*> rows(work.wyd.size());
    work.near.resize(n);
    for (int32_t y = y0; y < y1; ++y) {
      const Taps t = RowWeights(y, work);
      for (int32_t k = 0; k < t.count; ++k)
        rows[k] = reinterpret_cast<const uint8_t*>(src_[t.first + k] + s.source0);
      k_.VerticalBytes(rows.data(), work.wyf.data(), t.count, columns.data(),
                       columns.size() - kPad);
      k_.Horizontal(columns.data(), s.first3.data(), s.w4, s.taps, s.adjacent, values.data(),
                    s.count);
      Settle(s, y, work,
             k_.RoundBytes(values.data(), n, Margin(s.most_taps, t.count),
                           reinterpret_cast<uint8_t*>(dst_[y] + s.x0), work.near.data()));
    }
  }

  void HorizontalFirst(const Strip& s, int32_t y0, int32_t y1, RowWork& work) const {
    // Source rows after the horizontal pass, kept while target rows need
    // them: row j sits in slot j % slots.
    const size_t n = static_cast<size_t>(s.count) * 3, stride = n + kPad;
    const size_t slots = work.wyd.size();
    std::vector<float> ring(slots * stride, 0.0f);
    std::vector<float> widened(s.spread ? 0 : static_cast<size_t>(s.source_count) * 3 + kPad, 0.0f);
    std::vector<const float*> rows(slots);
    work.near.resize(n);
    int32_t next = -1;  // the first source row not yet in the ring
    for (int32_t y = y0; y < y1; ++y) {
      const Taps t = RowWeights(y, work);
      if (next < t.first) next = t.first;
      while (next < t.first + t.count) {
        auto filtered = [&](int32_t row) { return &ring[(row % slots) * stride]; };
        if (s.spread) {
          // Two rows at once where there is a next one: a target row needs
          // at most three source rows, so a fourth slot is free for it.
          const int count = next + 1 < H_ && slots >= 4 ? 2 : 1;
          const uint8_t* pair[2] = {reinterpret_cast<const uint8_t*>(src_[next]),
                                    reinterpret_cast<const uint8_t*>(src_[next + count - 1])};
          float* const out[2] = {filtered(next), filtered(next + count - 1)};
          k_.SpreadBytes(pair, count, s.base.data(), s.pick.data(), s.ws.data(), s.values, s.taps,
                         out, s.values);
          next += count;
          continue;
        }
        k_.Widen(reinterpret_cast<const uint8_t*>(src_[next] + s.source0), widened.data(),
                 widened.size() - kPad);
        k_.Horizontal(widened.data(), s.first3.data(), s.w4, s.taps, s.adjacent, filtered(next),
                      s.count);
        ++next;
      }
      for (int32_t k = 0; k < t.count; ++k) rows[k] = &ring[((t.first + k) % slots) * stride];
      Settle(
          s, y, work,
          k_.VerticalRound(rows.data(), work.wyf.data(), t.count, n, Margin(s.most_taps, t.count),
                           reinterpret_cast<uint8_t*>(dst_[y] + s.x0), work.near.data()));
    }
  }

  const simd::Kernels& k_;
  const int32_t W_, H_, W2_, H2_;
  const double xRatio_, yRatio_, areaRatio_;
  const std::vector<const TTriple*> src_;
  const std::vector<PTripleArray> dst_;
  ExactPixels exact_;
};

}  // namespace

TBitmap AreaResample(const TBitmap& source, int32_t W2, int32_t H2, const simd::Kernels& kernels) {
  const int32_t W = source.Width(), H = source.Height();
  if (W < 1 || H < 1) throw EAssertionFailed();
  const double areaRatio = FDiv(FDiv(Mul32(W, H), W2), H2);
  const double xRatio = static_cast<double>(W) / W2;
  const double yRatio = static_cast<double>(H) / H2;
  CheckPictureSize(W2, H2);

  TBitmap result;
  result.AllocateUninitialized(W2, H2);
  Resampler(source, result, xRatio, yRatio, areaRatio, kernels).Run();
  return result;
}

}  // namespace lumikado
