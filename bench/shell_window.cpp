// The window offscreen: from building it to its first paint, and repainting
// the view after the picture changed (a 24-megapixel photo scaled down into
// the fitted view).
//
//   <build>/bench/shell_window_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>
#include <memory>

#include "app/form1.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/widgets.h"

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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  lumikado::shell::PrepareApplication(app);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
