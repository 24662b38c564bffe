// The image adjustments on photo-sized pictures: the resampler at the
// scales a user types, sharpen and blur, one slider step of brightness and
// contrast in the window, the trim's copy of a cut, and a plain copy of the
// picture's bytes as the yardstick. Every case runs on one thread
// (threads:1) and on all of them (threads:0). The kernels are the best of
// this processor, or the set LUMIKADO_SIMD_TARGET names. The pictures are the
// shared test photos, decoded from the JPEG files that bench/imaging_peers.py
// reads too. The report's context names the set (simd_target) and every set
// this processor has (simd_targets).
//
//   build/bench/imaging_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "bench/test_photo.h"
#include "imaging/convolve.h"
#include "imaging/kernels.h"
#include "imaging/resample.h"
#include "platform/jpeg.h"
#include "platform/strips.h"

namespace lumikado {
namespace {

const TBitmap& Photo(int32_t w, int32_t h) {
  static std::map<std::pair<int32_t, int32_t>, TBitmap> decoded;
  TBitmap& b = decoded[{w, h}];
  if (b.Empty()) {
    const std::string path =
        "/tmp/lumikado-bench-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
    bench::EnsureTestPhotoFile(path, w, h);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    jpeg.DecodeTo(b);
  }
  return b;
}

// threads 0: every core.
std::unique_ptr<ThreadLimit> Limit(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  return threads ? std::make_unique<ThreadLimit>(threads) : nullptr;
}

void BM_AreaResample(benchmark::State& state, int32_t w, int32_t h, int32_t w2, int32_t h2) {
  const TBitmap& src = Photo(w, h);
  const auto limit = Limit(state);
  for (auto _ : state) {
    TBitmap out = AreaResample(src, w2, h2);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Convolve3x3(benchmark::State& state, const TKernel3x3& kernel, uint8_t divisor) {
  const TBitmap& src = Photo(6000, 4000);
  const auto limit = Limit(state);
  for (auto _ : state) {
    HBITMAP out = Convolve3x3(src.Handle(), kernel, divisor, 0);
    benchmark::DoNotOptimize(out);
  }
}

// One step of the brightness slider after the first: the view owns its
// pixels by then, so a step redraws them from the working copy in one pass.
void BM_SliderStep(benchmark::State& state) {
  bench::InstallHeadlessDesktop();
  TForm1 form;
  form.Show();
  const TBitmap& photo = Photo(6000, 4000);
  form.Image1->Picture().Assign(&photo);
  form.Image3->Picture().Assign(&photo);
  form.TrackBar2->SetPosition(4);
  const auto limit = Limit(state);
  int t = 0;
  for (auto _ : state) {
    t = t == 16 ? -16 : t + 1;
    form.TrackBar1->SetPosition(t);
  }
}

// The trim's copy of a cut into a store it has not written yet, as the trim
// makes it (the store's first touch included).
void BM_TrimCopy(benchmark::State& state) {
  TBitmap& photo = const_cast<TBitmap&>(Photo(6000, 4000));
  const auto limit = Limit(state);
  for (auto _ : state) {
    TBitmap cut;
    cut.AllocateUninitialized(5400, 3600);
    cut.Canvas().CopyRect(cut.Canvas().ClipRect(), photo.Canvas(), TRect{300, 200, 5700, 3800});
    benchmark::DoNotOptimize(cut);
  }
}

// A new picture written once, as the resampler makes its result: the part of
// its time that peers writing into an array made beforehand do not spend.
void BM_NewPicture(benchmark::State& state, int32_t w, int32_t h) {
  for (auto _ : state) {
    TBitmap out;
    out.AllocateUninitialized(w, h);
    std::memset(out.Handle()->Data(), 0, out.Handle()->Bytes());
    benchmark::DoNotOptimize(out);
  }
}

void BM_CopyPictureBytes(benchmark::State& state) {
  const TBitmap& work = Photo(6000, 4000);
  TBitmap view;
  view.AllocateUninitialized(work.Width(), work.Height());
  const size_t bytes = work.Handle()->Bytes();
  std::memcpy(view.Handle()->Data(), work.Handle()->Data(), bytes);
  for (auto _ : state) {
    std::memcpy(view.Handle()->Data(), work.Handle()->Data(), bytes);
    benchmark::ClobberMemory();
  }
}

// The memory traffic of the halving of the 24 MP photo and nothing else:
// every source byte read once (an OR of all of them) and every byte of the half-size result written
// once. The halving cannot beat this; how near it comes says what bounds it.
void BM_HalfTraffic(benchmark::State& state) {
  const TBitmap& work = Photo(6000, 4000);
  TBitmap half;
  half.AllocateUninitialized(3000, 2000);
  const uint8_t* in = work.Handle()->Data();
  const size_t n = work.Handle()->Bytes();
  for (auto _ : state) {
    // Four words a step, each in its own sum, so that the loads, not the
    // ORs, set the pace.
    uint64_t a = 0, b = 0, c = 0, d = 0;
    auto word = [in](size_t at) {
      uint64_t v;
      std::memcpy(&v, in + at, sizeof v);
      return v;
    };
    for (size_t i = 0; i + 32 <= n; i += 32) {
      a |= word(i);
      b |= word(i + 8);
      c |= word(i + 16);
      d |= word(i + 24);
    }
    std::memset(half.Handle()->Data(), static_cast<int>((a | b | c | d) & 1),
                half.Handle()->Bytes());
    benchmark::ClobberMemory();
  }
}

// The halving's kernel alone, on one thread, over the rows of a 6000 x 16
// stripe of the photo that stay in the caches: 250 passes make the 2000 target
// rows of the 24 MP halving. Beside BM_HalfTraffic, it says whether the
// arithmetic or the memory sets the halving's pace.
void BM_HalfRowInCache(benchmark::State& state) {
  const TBitmap& photo = Photo(6000, 4000);
  constexpr int32_t kW2 = 3000, kRows = 16;
  const simd::Kernels& k = simd::Best();
  std::vector<uint16_t> scratch(simd::HalfScratch(kW2));
  std::vector<uint32_t> ties(3 * kW2);
  // The result rows are aligned as a picture's are.
  TBitmap out;
  out.AllocateUninitialized(kW2, kRows / 2);
  for (auto _ : state) {
    for (int pass = 0; pass < 250; ++pass) {
      for (int32_t y = 0; y < kRows / 2; ++y) {
        const uint8_t* rows[4];
        for (int r = 0; r < 4; ++r)
          rows[r] = reinterpret_cast<const uint8_t*>(
              photo.ScanLine(std::clamp(2 * y - 1 + r, 0, kRows - 1)));
        benchmark::DoNotOptimize(k.HalfRow(rows, kW2, y, y > 0, scratch.data(),
                                           reinterpret_cast<uint8_t*>(out.ScanLine(y)),
                                           ties.data()));
      }
    }
    benchmark::ClobberMemory();
  }
}

#define IMAGING_BENCHMARK(...)        \
  BENCHMARK_CAPTURE(__VA_ARGS__)      \
      ->ArgName("threads")            \
      ->Arg(1)                        \
      ->Arg(0)                        \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()

IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_3000x2000, 6000, 4000, 3000, 2000);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_2000x1333, 6000, 4000, 2000, 1333);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_4000x2667, 6000, 4000, 4000, 2667);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_1500x1000, 6000, 4000, 1500, 1000);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_4500x3000, 6000, 4000, 4500, 3000);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_1234x823, 6000, 4000, 1234, 823);
IMAGING_BENCHMARK(BM_AreaResample, 2000x1333_to_3000x2000, 2000, 1333, 3000, 2000);
IMAGING_BENCHMARK(BM_AreaResample, 2000x1333_to_4000x2666, 2000, 1333, 4000, 2666);
IMAGING_BENCHMARK(BM_Convolve3x3, sharpen_6000x4000, kSharpenKernel, 16);
IMAGING_BENCHMARK(BM_Convolve3x3, blur_6000x4000, kBlurKernel, 9);
BENCHMARK(BM_SliderStep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TrimCopy)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HalfTraffic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HalfRowInCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NewPicture, 3000x2000, 3000, 2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NewPicture, 4000x2666, 4000, 2666)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumikado

// The vector set the kernels run and every set this processor has, in the
// context of the report, so that a script can name the set it measured.
int main(int argc, char** argv) {
  using lumikado::simd::Kernels;
  std::string sets;
  for (const Kernels* k : lumikado::simd::Supported())
    sets += (sets.empty() ? "" : ",") + std::string(k->name);
  benchmark::AddCustomContext("simd_target", lumikado::simd::Best().name);
  benchmark::AddCustomContext("simd_targets", sets);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
