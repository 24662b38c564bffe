// The window offscreen: from building it to its first paint, repainting the
// view after the picture changed (a 24-megapixel photo scaled down into the
// fitted view), and a slider step from the event until the view has painted
// it at 24, 45 and 150 megapixels, untagged and tagged Adobe RGB (the view
// then converts what it draws to sRGB). The view's rescale on its own, as the
// quick draft and exactly, on one thread and on all (second argument), and
// the conversion of the fitted view's colours on its own.
//
//   <build>/bench/shell_window_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <limits>
#include <memory>

#include "app/form1.h"
#include "imaging/adjust.h"
#include "imaging/convolve.h"
#include "platform/strips.h"
#include "retouch/edit_work.h"
#include "shell/colour.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/picture.h"
#include "shell/widgets.h"
#include "tests/support/jpeg_writer.h"

namespace {

using lumikado::TBitmap;
using lumikado::TTriple;

TBitmap Photo(int w, int h, uint8_t tint) {
  TBitmap b;
  b.AllocateUninitialized(w, h);
  auto rows = b.Rows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      rows[y][x] = TTriple{static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                           static_cast<uint8_t>(tint ^ ((x ^ y) & 63))};
  return b;
}

struct Window {
  lumikado::shell::QtDesktop desktop;
  lumikado::TApplication application{&desktop};
  lumikado::TForm1 form;
  lumikado::shell::MainWindow window{form, desktop};
  lumikado::shell::ImageView* view = nullptr;

  Window() {
    window.ShowCentred();
    while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
    view = window.findChild<lumikado::shell::ImageView*>("Image1");
  }
  void Show(const TBitmap& photo) {
    form.Dispatch([&] {
      form.Image1->Picture().Assign(&photo);
      form.FitToWindow(photo.Width(), photo.Height(), true);
    });
  }
};

// The program's part of start-up: the application object, the window's model
// (its start-up handler included) and widgets, shown, until the window has
// painted once.
void BM_StartUpToFirstPaint(benchmark::State& state) {
  struct FirstPaint : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted = true;
      return false;
    }
  };
  struct Started {
    FirstPaint watch;
    lumikado::shell::QtDesktop desktop;
    lumikado::TApplication application{&desktop};
    lumikado::TForm1 form;
    lumikado::shell::MainWindow window{form, desktop};
  };
  std::unique_ptr<Started> last;
  for (auto _ : state) {
    state.PauseTiming();  // tearing the last one down is not start-up
    last.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    last = std::make_unique<Started>();
    last->window.installEventFilter(&last->watch);
    last->window.ShowCentred();
    while (!last->watch.painted) QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration puts the other of two photos into the view and repaints it.
void BM_RepaintAfterChange(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const TBitmap photos[2] = {Photo(w, h, 0), Photo(w, h, 128)};
  Window win;
  int i = 0;
  for (auto _ : state) {
    win.Show(photos[i++ % 2]);
    win.view->repaint();
  }
  state.counters["copies"] = win.view->CopiesMade();
}
BENCHMARK(BM_RepaintAfterChange)->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

// Repaints with nothing changed: the scaled copy is reused.
void BM_RepaintUnchanged(benchmark::State& state) {
  const TBitmap photo = Photo(6000, 4000, 0);
  Window win;
  win.Show(photo);
  for (auto _ : state) win.view->repaint();
  state.counters["copies"] = win.view->CopiesMade();
}
BENCHMARK(BM_RepaintUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo in the view and the working copy, fitted and painted once;
// tagged Adobe RGB when asked.
void ShowFitted(Window& win, const TBitmap& photo, bool tagged = false) {
  win.form.Dispatch([&] {
    win.form.Image1->Picture().Assign(&photo);
    win.form.Image3->Picture().Assign(&photo);
    win.form.FitToWindow(photo.Width(), photo.Height(), true);
    win.form.metadata.icc = tagged ? lumikado::testing::AdobeRgbProfile() : std::vector<uint8_t>{};
  });
  win.view->repaint();
}

// Times a change until the view has painted it: its first paint during the
// change (the preview of long work), else a repaint after it.
class ScreenWatch : public QObject {
 public:
  explicit ScreenWatch(QWidget* view) : view_(view) {}
  template <typename Change>
  double Ms(const Change& change) {
    QElapsedTimer clock;
    clock.start();
    painted_ms_ = -1;
    clock_ = &clock;
    view_->installEventFilter(this);
    change();
    if (painted_ms_ < 0) {
      view_->removeEventFilter(this);
      view_->repaint();
      painted_ms_ = clock.nsecsElapsed() / 1e6;
    }
    return painted_ms_;
  }
  // The view paints here, so that the time is taken once it has painted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    view_->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, event);
    painted_ms_ = clock_->nsecsElapsed() / 1e6;
    return true;
  }

 private:
  QWidget* view_;
  QElapsedTimer* clock_ = nullptr;
  double painted_ms_ = -1;
};

// One slider step as the user makes it (a key): the model redraws the view
// from the working copy, and the view paints it. A large picture's step
// shows its preview at once and is redrawn as long work. Time: the whole
// step; screen_ms: until the view has painted it.
void BM_SliderStepToScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const TBitmap photo = Photo(w, h, 0);
  Window win;
  ShowFitted(win, photo, state.range(2) != 0);
  ScreenWatch watch(win.view);
  int position = 0;
  double screen_ms = 0;
  for (auto _ : state) {
    position = position == 5 ? -5 : 5;
    screen_ms +=
        watch.Ms([&] { win.form.Dispatch([&] { win.form.TrackBar1->UserMove(position); }); });
  }
  state.counters["screen_ms"] = benchmark::Counter(screen_ms, benchmark::Counter::kAvgIterations);
  state.counters["view_w"] = win.form.Image1->Width();
}
BENCHMARK(BM_SliderStepToScreen)
    ->Args({6000, 4000, 0})
    ->Args({8192, 5464, 0})
    ->Args({8192, 5464, 1})
    ->Args({15000, 10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// シャープ as the user presses it. Time: the whole press, until the filtered
// picture is in place; screen_ms: until the view has painted the result: its
// preview, as a large picture's long work shows it first (third argument 1),
// or, filtered at once (0), its draft; the fourth argument 1: tagged Adobe RGB.
void BM_SharpenToScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const TBitmap photo = Photo(w, h, 0);
  const lumikado::LongEditBar bar(state.range(2) ? lumikado::kLongEditPixels
                                                 : std::numeric_limits<int64_t>::max());
  Window win;
  ShowFitted(win, photo, state.range(3) != 0);
  ScreenWatch watch(win.view);
  double screen_ms = 0;
  for (auto _ : state)
    screen_ms +=
        watch.Ms([&] { win.form.Dispatch([&] { win.form.SpeedButton12Click(nullptr); }); });
  state.counters["screen_ms"] = benchmark::Counter(screen_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SharpenToScreen)
    ->Args({6000, 4000, 0, 0})
    ->Args({6000, 4000, 1, 0})
    ->Args({8192, 5464, 0, 0})
    ->Args({8192, 5464, 1, 0})
    ->Args({8192, 5464, 0, 1})
    ->Args({8192, 5464, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The fitted view's rescale alone at 45 megapixels into 560 x 373 (a
// 577 x 463 window) and into 1600 x 1067 (a large window, or 2x screen).
void Rescale(benchmark::State& state, bool draft) {
  static const TBitmap photo = Photo(8192, 5464, 0);
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(int64_t{w} * 5464 / 8192);
  lumikado::ThreadLimit threads(state.range(1) ? static_cast<int>(state.range(1))
                                               : lumikado::MaxThreads());
  for (auto _ : state) {
    QImage out = draft ? lumikado::shell::DraftForDisplay(photo, w, h)
                       : lumikado::shell::ScaleForDisplay(photo, w, h);
    benchmark::DoNotOptimize(out.constBits());
  }
}
void BM_RescaleExact(benchmark::State& state) { Rescale(state, false); }
void BM_RescaleDraft(benchmark::State& state) { Rescale(state, true); }
BENCHMARK(BM_RescaleExact)
    ->ArgsProduct({{560, 1600}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RescaleDraft)
    ->ArgsProduct({{560, 1600}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The fitted view's colours converted from Adobe RGB to sRGB alone, into
// 560 x 373 and 1600 x 1067, one thread and all.
void BM_ScreenColours(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(int64_t{w} * 5464 / 8192);
  lumikado::ThreadLimit threads(state.range(1) ? static_cast<int>(state.range(1))
                                               : lumikado::MaxThreads());
  const QImage view = lumikado::shell::ScaleForDisplay(Photo(w, h, 0), w, h);
  const auto transform =
      lumikado::shell::ScreenTransform::For(lumikado::testing::AdobeRgbProfile());
  for (auto _ : state) {
    QImage out = transform->Converted(view);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_ScreenColours)
    ->ArgsProduct({{560, 1600}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The preview of a filter's and of the sliders' result while their work runs
// (150 megapixels into 560 x 373), beside the draft of a finished picture.
void BM_PreviewDraft(benchmark::State& state) {
  static const TBitmap photo = Photo(15000, 10000, 0);
  const int w = 560, h = 373;
  const lumikado::TPicturePreview preview =
      state.range(0) == 0   ? lumikado::ConvolvePreview(photo, lumikado::kSharpenKernel, 16, 0)
      : state.range(0) == 1 ? lumikado::AdjustPreview(photo, 5, 3)
                            : lumikado::TPicturePreview{};
  for (auto _ : state) {
    QImage out = preview.Row ? lumikado::shell::PreviewForDisplay(preview, w, h)
                             : lumikado::shell::DraftForDisplay(photo, w, h);
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetLabel(state.range(0) == 0 ? "sharpen" : state.range(0) == 1 ? "sliders" : "draft");
}
BENCHMARK(BM_PreviewDraft)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
