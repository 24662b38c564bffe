// A quarter turn of a 45-megapixel photo (8192 x 5464), beside a copy of its
// bytes into a fresh picture of the same size: with memcpy on one thread,
// and in the same strips of rows the turn runs in. Both include the first
// touch of the fresh picture, which the turn pays too. threads:1 is one
// thread, threads:0 every core.
//
//   build/bench/rotate_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/test_photo.h"
#include "imaging/rotate.h"
#include "platform/strips.h"

namespace lumikado {
namespace {

const TBitmap& Photo() {
  static const TBitmap photo = bench::MakeTestPhoto(8192, 5464);
  return photo;
}

std::unique_ptr<ThreadLimit> Limit(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  return threads ? std::make_unique<ThreadLimit>(threads) : nullptr;
}

void BM_PlainCopy(benchmark::State& state) {
  const TBitmap& photo = Photo();
  for (auto _ : state) {
    TBitmap copy;
    copy.AllocateUninitialized(photo.Width(), photo.Height());
    std::memcpy(copy.Handle()->Data(), photo.Handle()->Data(), photo.Handle()->Bytes());
    benchmark::DoNotOptimize(copy);
  }
}

void BM_CopyInStrips(benchmark::State& state) {
  const TBitmap& photo = Photo();
  const auto limit = Limit(state);
  const size_t row = static_cast<size_t>(photo.Width()) * 3;
  for (auto _ : state) {
    TBitmap copy;
    copy.AllocateUninitialized(photo.Width(), photo.Height());
    const uint8_t* from = photo.Handle()->Data();
    uint8_t* to = copy.Handle()->Data();
    ParallelRows(photo.Height(), 2 * row, [&](int32_t y0, int32_t y1) {
      std::memcpy(to + row * y0, from + row * y0, row * static_cast<size_t>(y1 - y0));
    });
    benchmark::DoNotOptimize(copy);
  }
}

void BM_TurnQuarter(benchmark::State& state, TQuarterTurn turn) {
  const TBitmap& photo = Photo();
  const auto limit = Limit(state);
  for (auto _ : state) {
    TBitmap turned = TurnQuarter(photo, turn);
    benchmark::DoNotOptimize(turned);
  }
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyInStrips)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TurnQuarter, clockwise, TQuarterTurn::Clockwise)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TurnQuarter, anticlockwise, TQuarterTurn::Anticlockwise)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumikado

BENCHMARK_MAIN();
