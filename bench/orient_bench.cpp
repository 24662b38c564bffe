// Turning a 24-megapixel picture upright by its EXIF orientation (3: upside
// down, 6: a quarter turn clockwise, 5: along the diagonal), beside a plain
// copy of its bytes into a fresh bitmap of the same size.
//
//   build/bench/orient_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/bitmap.h"
#include "platform/exif.h"

namespace {

lumikado::TBitmap Photo() {
  lumikado::TBitmap b;
  b.AllocateUninitialized(6000, 4000);
  for (int32_t y = 0; y < b.Height(); ++y) {
    lumikado::TTriple* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x)
      row[x] = lumikado::TTriple{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                 static_cast<uint8_t>(x ^ y)};
  }
  return b;
}

void BM_PlainCopy(benchmark::State& state) {
  const lumikado::TBitmap photo = Photo();
  for (auto _ : state) {
    lumikado::TBitmap copy;
    copy.AllocateUninitialized(photo.Width(), photo.Height());
    std::memcpy(copy.ScanLine(0), photo.ScanLine(0), size_t{6000} * 4000 * 3);
    benchmark::DoNotOptimize(copy.ScanLine(0));
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnUpright(benchmark::State& state) {
  const lumikado::TBitmap photo = Photo();
  for (auto _ : state) {
    lumikado::TBitmap upright = lumikado::ApplyOrientation(photo, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(upright.ScanLine(0));
  }
}
BENCHMARK(BM_TurnUpright)->Arg(3)->Arg(6)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
