// Every kernel that runs in strips gives the same bytes on one thread as on
// all of them. The pictures are large enough to be split into several strips.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "imaging/adjust.h"
#include "imaging/convolve.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "platform/longwork.h"
#include "platform/strips.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// The bytes f makes on one thread, and on every thread.
template <typename F>
void ExpectSameOnOneAndAllThreads(F f) {
  std::vector<uint8_t> one;
  {
    ThreadLimit limit(1);
    one = f();
  }
  EXPECT_EQ(f(), one);
}

TEST(Strips, CoverEveryRowOnce) {
  for (int32_t rows : {0, 1, 63, 64, 127, 128, 129, 1000, 4001}) {
    for (size_t row_bytes : {size_t{1}, size_t{3000}, size_t{1} << 16}) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
      ParallelRows(rows, row_bytes, [&](int32_t first, int32_t end) {
        ASSERT_LE(0, first);
        ASSERT_LT(first, end);
        ASSERT_LE(end, rows);
        for (int32_t y = first; y < end; ++y) ++seen[y];
      });
      for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(seen[y], 1) << rows << " rows, row " << y;
    }
  }
}

TEST(Strips, PassAnExceptionOn) {
  EXPECT_THROW(ParallelRows(4000, 1 << 16,
                            [](int32_t first, int32_t) {
                              if (first > 0) throw std::runtime_error("strip");
                            }),
               std::runtime_error);
}

TEST(Strips, ResamplerGivesTheSameBytesOnEveryThread) {
  const TBitmap src = NoiseBitmap(1501, 700, 1);
  // 3002 x 1400 doubles, which keeps each source row filtered for the target
  // rows of its neighbours in the strip.
  const std::pair<int32_t, int32_t> sizes[] = {{750, 350},   {1000, 467},  {701, 333},
                                               {2251, 1050}, {3002, 1400}, {1501, 700}};
  for (auto [w2, h2] : sizes) {
    SCOPED_TRACE(std::to_string(w2) + "x" + std::to_string(h2));
    ExpectSameOnOneAndAllThreads(
        [&, w2 = w2, h2 = h2] { return Bytes(AreaResample(src, w2, h2)); });
  }
  // Halving keeps what it made of a source row for the next target row of
  // its strip.
  const TBitmap even = NoiseBitmap(1500, 700, 1);
  ExpectSameOnOneAndAllThreads([&] { return Bytes(AreaResample(even, 750, 350)); });
}

TEST(Strips, FiltersGiveTheSameBytesOnEveryThread) {
  const TBitmap src = NoiseBitmap(3000, 300, 2);
  TKernel3x3 other{1, -2, 3, -4, 5, -6, 7, -8, 9};
  for (auto [kernel, divisor] : {std::pair{kSharpenKernel, 16}, {kBlurKernel, 9}, {other, 3}}) {
    ExpectSameOnOneAndAllThreads([&, kernel = kernel, divisor = divisor] {
      TBitmap out;
      out.SetHandle(Convolve3x3(src.Handle(), kernel, static_cast<uint8_t>(divisor), 0));
      return Bytes(out);
    });
  }
}

TEST(Strips, SliderGivesTheSameBytesOnEveryThread) {
  const TBitmap work = NoiseBitmap(3000, 300, 3);
  for (auto [t, c] : {std::pair{5, -3}, {0, 0}, {-16, 16}}) {
    ExpectSameOnOneAndAllThreads([&, t = t, c = c] {
      TBitmap view;
      view.AllocateUninitialized(work.Width(), work.Height());
      AdjustView(view, work, t, c);
      return Bytes(view);
    });
  }
}

// Long work's bands: every row once, each strip within a band, a poll before
// each band whatever the threads, and the same bytes as at once.
TEST(Strips, BandsOfLongWorkPollTheSameAndGiveTheSameBytes) {
  const int32_t rows = 3000;
  const size_t row_bytes = kBandBytes / 700;  // bands of 700 rows
  std::vector<int64_t> polls;
  for (int threads : {1, MaxThreads()}) {
    ThreadLimit limit(threads);
    TProgress progress;
    std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
    ParallelRowsInBands(rows, row_bytes, &progress, [&](int32_t first, int32_t end) {
      ASSERT_EQ(first / 700, (end - 1) / 700);  // within one band
      for (int32_t y = first; y < end; ++y) ++seen[y];
    });
    for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(seen[y], 1) << y;
    polls.push_back(progress.Polls());
    EXPECT_EQ(progress.Permille(), 1000);
  }
  EXPECT_EQ(polls, (std::vector<int64_t>{5, 5}));

  const TBitmap src = NoiseBitmap(3000, 2000, 6);
  ExpectSameOnOneAndAllThreads([&] {
    TProgress progress;
    TBitmap out;
    out.SetHandle(Convolve3x3(src.Handle(), kSharpenKernel, 16, 0, simd::Best(), &progress));
    EXPECT_GT(progress.Polls(), 1);
    std::vector<uint8_t> bytes = Bytes(out);
    const std::vector<uint8_t> adjusted = Bytes(AdjustedCopy(src, 3, -5, &progress));
    bytes.insert(bytes.end(), adjusted.begin(), adjusted.end());
    return bytes;
  });
}

TEST(Strips, RectangleCopyGivesTheSameBytesOnEveryThread) {
  TBitmap src = NoiseBitmap(3000, 400, 4);
  ExpectSameOnOneAndAllThreads([&] {
    TBitmap cut = NoiseBitmap(2900, 390, 5);
    cut.Canvas().CopyRect(TRect{-7, 3, 2800, 390}, src.Canvas(), TRect{50, -2, 2857, 385});
    return Bytes(cut);
  });
}

TEST(Strips, QuarterTurnGivesTheSameBytesOnEveryThread) {
  const TBitmap src = NoiseBitmap(3001, 700, 6);
  for (TQuarterTurn turn : {TQuarterTurn::Clockwise, TQuarterTurn::Anticlockwise})
    ExpectSameOnOneAndAllThreads([&] { return Bytes(TurnQuarter(src, turn)); });
}

}  // namespace
}  // namespace lumikado::testing
