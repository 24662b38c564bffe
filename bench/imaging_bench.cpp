// The image adjustments on photo-sized pictures, single-threaded: the
// resampler at three scales, sharpen and blur, one slider step of
// brightness and contrast in the window, and a plain copy of the picture's
// bytes as the yardstick of the slider step. The unprefixed cases run the
// best kernels of this processor; avx2_ and sse2_ force narrower ones. The pictures are the shared
// test photos, decoded from the JPEG files that bench/imaging_peers.py
// reads too.
//
//   build-imaging/bench/imaging_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "app/form1.h"
#include "bench/test_photo.h"
#include "imaging/convolve.h"
#include "imaging/resample.h"
#include "platform/jpeg.h"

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

// The AVX2 kernels, for processors that have no AVX-512.
const simd::Kernels& Avx2() {
  for (const simd::Kernels* k : simd::Supported())
    if (std::string(k->name) == "AVX2") return *k;
  return simd::Baseline();
}

void BM_AreaResample(benchmark::State& state, int32_t w, int32_t h, int32_t w2, int32_t h2,
                     const simd::Kernels& (*kernels)()) {
  const TBitmap& src = Photo(w, h);
  for (auto _ : state) {
    TBitmap out = AreaResample(src, w2, h2, kernels());
    benchmark::DoNotOptimize(out);
  }
}

void BM_Convolve3x3(benchmark::State& state, const TKernel3x3& kernel, uint8_t divisor,
                    const simd::Kernels& (*kernels)()) {
  const TBitmap& src = Photo(6000, 4000);
  for (auto _ : state) {
    HBITMAP out = Convolve3x3(src.Handle(), kernel, divisor, 0, kernels());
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
  int t = 0;
  for (auto _ : state) {
    t = t == 16 ? -16 : t + 1;
    form.TrackBar1->SetPosition(t);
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

#define IMAGING_BENCHMARK(...) \
  BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMillisecond)->UseRealTime()

IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_1500x1000, 6000, 4000, 1500, 1000, simd::Best);
IMAGING_BENCHMARK(BM_AreaResample, 6000x4000_to_4500x3000, 6000, 4000, 4500, 3000, simd::Best);
IMAGING_BENCHMARK(BM_AreaResample, 2000x1333_to_3000x2000, 2000, 1333, 3000, 2000, simd::Best);
IMAGING_BENCHMARK(BM_AreaResample, avx2_6000x4000_to_1500x1000, 6000, 4000, 1500, 1000, Avx2);
IMAGING_BENCHMARK(BM_AreaResample, avx2_6000x4000_to_4500x3000, 6000, 4000, 4500, 3000, Avx2);
IMAGING_BENCHMARK(BM_AreaResample, avx2_2000x1333_to_3000x2000, 2000, 1333, 3000, 2000, Avx2);
IMAGING_BENCHMARK(BM_AreaResample, sse2_6000x4000_to_1500x1000, 6000, 4000, 1500, 1000,
                  simd::Baseline);
IMAGING_BENCHMARK(BM_AreaResample, sse2_6000x4000_to_4500x3000, 6000, 4000, 4500, 3000,
                  simd::Baseline);
IMAGING_BENCHMARK(BM_AreaResample, sse2_2000x1333_to_3000x2000, 2000, 1333, 3000, 2000,
                  simd::Baseline);
IMAGING_BENCHMARK(BM_Convolve3x3, sharpen_6000x4000, kSharpenKernel, 16, simd::Best);
IMAGING_BENCHMARK(BM_Convolve3x3, blur_6000x4000, kBlurKernel, 9, simd::Best);
IMAGING_BENCHMARK(BM_Convolve3x3, avx2_sharpen_6000x4000, kSharpenKernel, 16, Avx2);
IMAGING_BENCHMARK(BM_Convolve3x3, sse2_sharpen_6000x4000, kSharpenKernel, 16, simd::Baseline);
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumikado

BENCHMARK_MAIN();
