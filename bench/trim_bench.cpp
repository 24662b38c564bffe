// Trimming a 24-megapixel picture to the 3 : 2 preset frame, beside a memcpy
// of the cropped bytes: once into a buffer that is already touched, and once
// into a new pixel store of the crop's size, whose first touch (page faults)
// every new picture pays; the trim itself copies nothing (the cut shows the
// picture's own pixels), so the copies show what it saves. And entering the
// trimming tab again, which whitens the full-resolution overlay, beside a
// memset of that many bytes.
//
//   build/bench/trim_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "app/form1.h"
#include "bench/test_photo.h"

namespace {

using lumikado::TBitmap;
using lumikado::TForm1;

constexpr int32_t kWidth = 6000, kHeight = 4000;

// The window with the photo opened, fitted into the 577 x 463 client area.
struct Session {
  TForm1 form;
  Session() {
    lumikado::bench::InstallHeadlessDesktop();
    form.Show();
    // Made once; the slots share its pixels and never write them.
    static const TBitmap photo = lumikado::bench::MakeTestPhoto(kWidth, kHeight);
    form.Image1->Picture().Assign(&photo);
    form.FitToWindow(kWidth, kHeight, true);
    form.Image2->Picture().Assign(&photo);
    form.Image3->Picture().Assign(&photo);
  }
  void EnterTrimmingTab() {
    form.PageControl1->SetActivePage(form.TabSheet1);
    form.PageControl1->UserPick(form.TabSheet2);
  }
  void ChooseFirstPreset() {
    form.RadioGroup2->SetItemIndex(-1);
    form.RadioGroup2->UserSelect(0);
  }
};

// The crop of the 3 : 2 preset on the fitted view: 3993 x 2662 pixels.
struct Crop {
  int32_t width, height;
  size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 3; }
};
Crop TheCrop() {
  Session s;
  s.EnterTrimmingTab();
  s.ChooseFirstPreset();
  return Crop{s.form.crop.trix(), s.form.crop.triy()};
}

// The platform keeps the last large store freed for the next store of the
// same size. A loop that frees and makes the same sizes again would find
// its stores there, touched; a user's trim does not. A freed store of
// another size takes that place.
void ForgetRecycledStore() { TBitmap other(1024, 1024); }

void BM_Trim(benchmark::State& state) {
  Session s;
  s.EnterTrimmingTab();
  for (auto _ : state) {
    state.PauseTiming();
    s.ChooseFirstPreset();
    ForgetRecycledStore();
    state.ResumeTiming();
    s.form.SpeedButton5Click(nullptr);
    state.PauseTiming();
    if (s.form.Image1->Picture().Graphic()->Width() != s.form.crop.trix())
      state.SkipWithError("the picture was not trimmed");
    s.form.SpeedButton6Click(nullptr);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheCrop().Bytes()));
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyOfTheCrop(benchmark::State& state) {
  const size_t bytes = TheCrop().Bytes();
  std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfTheCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyOfTheCropIntoANewStore(benchmark::State& state) {
  const Crop crop = TheCrop();
  const size_t bytes = crop.Bytes();
  std::vector<unsigned char> from(bytes, 1);
  for (auto _ : state) {
    state.PauseTiming();
    ForgetRecycledStore();
    state.ResumeTiming();
    TBitmap to;
    to.AllocateUninitialized(crop.width, crop.height);
    std::memcpy(to.ScanLine(0), from.data(), bytes);
    benchmark::DoNotOptimize(to.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfTheCropIntoANewStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The overlay keeps its full-resolution bitmap and is only whitened.
void BM_EnterTrimmingTabAgain(benchmark::State& state) {
  Session s;
  s.EnterTrimmingTab();
  for (auto _ : state) s.EnterTrimmingTab();
}
BENCHMARK(BM_EnterTrimmingTabAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemsetOfTheOverlay(benchmark::State& state) {
  const size_t bytes = size_t{kWidth} * kHeight * 3;
  std::vector<unsigned char> overlay(bytes, 0);
  for (auto _ : state) {
    std::memset(overlay.data(), 0xFF, bytes);
    benchmark::DoNotOptimize(overlay.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetOfTheOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
