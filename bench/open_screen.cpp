// Opening a photo until it is on screen: from the drop to the first frame
// the view area shows (a reduced decode of the photo, or the photo itself)
// and to the full picture, at 24, 45 and 150 megapixels, with the reduced
// view (third argument 1) and without it (0), on the offscreen window.
//
//   <build>/bench/shell_open_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <string>

#include "app/form1.h"
#include "bench/test_photo.h"
#include "shell/desktop.h"
#include "shell/longwork.h"
#include "shell/main_window.h"

namespace {

using lumikado::TApplication;
using lumikado::TForm1;
using lumikado::TLongWork;
using lumikado::TLongWorkKind;
namespace bench = lumikado::bench;
namespace shell = lumikado::shell;

// The window's desktop, with or without the reduced view of an open.
struct Desktop : shell::QtDesktop {
  bool reduced = true;
  void RunLongWork(TLongWorkKind kind, const TLongWork& work) override {
    if (reduced) {
      QtDesktop::RunLongWork(kind, work);
    } else {
      shell::RunWithProgressBox(nullptr, "lumikado", lumikado::LongWorkText(kind), work);
    }
  }
};

struct Window {
  Desktop desktop;
  TApplication application{&desktop};
  TForm1 form;
  shell::MainWindow window{form, desktop};
  Window() {
    window.ShowCentred();
    while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
  }
};

// When each watched widget first paints after Start.
class PaintWatch : public QObject {
 public:
  void Watch(QWidget* widget) { widget->installEventFilter(this); }
  void Start() {
    first_ms_ = full_ms_ = -1;
    clock_.start();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !clock_.isValid()) return false;
    const double ms = clock_.nsecsElapsed() / 1e6;
    if (first_ms_ < 0) first_ms_ = ms;
    if (watched->objectName() == QLatin1String("Image1") && full_ms_ < 0) full_ms_ = ms;
    return false;
  }
  double FirstMs() const { return first_ms_; }
  double FullMs() const { return full_ms_; }

 private:
  QElapsedTimer clock_;
  double first_ms_ = -1, full_ms_ = -1;
};

// With `camera`, the photo carries an EXIF thumbnail as a camera's does.
std::string PhotoFile(int w, int h, bool camera) {
  const std::string name = "lumikado-bench-" + std::to_string(w) + "x" + std::to_string(h) +
                           (camera ? "-camera" : "") + ".jpg";
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  if (camera) {
    bench::EnsureCameraPhotoFile(path, w, h);
  } else {
    bench::EnsureTestPhotoFile(path, w, h);
  }
  return path;
}

// Time: the drop until the full picture is painted; first_ms: until the
// view area first painted anything of the photo. Arguments: the size, the
// reduced view on (1) or off (0), and a photo with a camera's thumbnail (1).
void BM_OpenToScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::string path = PhotoFile(w, h, state.range(3) != 0);
  Window win;
  win.desktop.reduced = state.range(2) != 0;
  PaintWatch watch;
  watch.Watch(win.window.findChild<QWidget*>("Image1"));
  double first = 0, full = 0;
  for (auto _ : state) {
    // Made at the first open: watched from then on.
    if (auto* reduced = win.window.findChild<QWidget*>("ReducedView")) watch.Watch(reduced);
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      watch.Start();
      bench::DropFile(win.form, path);
    });
    // The view paints the full picture once the loop runs on after the drop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (watch.FullMs() >= 0) loop.quit();
    });
    poll.start(1);
    loop.exec();
    state.SetIterationTime(watch.FullMs() / 1e3);
    first += watch.FirstMs();
    full += watch.FullMs();
    win.form.Dispatch([&] { win.form.ClearPictures(); });
    QCoreApplication::processEvents();
  }
  state.counters["first_ms"] = benchmark::Counter(first, benchmark::Counter::kAvgIterations);
  state.counters["full_ms"] = benchmark::Counter(full, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenToScreen)
    ->ArgsProduct({{6000}, {4000}, {0, 1}, {0, 1}})
    ->ArgsProduct({{8192}, {5464}, {0, 1}, {0, 1}})
    ->Args({15000, 10000, 0, 0})
    ->Args({15000, 10000, 1, 0})
    ->Args({15000, 10000, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
