// 次の画像 until the full picture is on screen, at 24 and 45 megapixels,
// with the neighbour read ahead (third argument 1) and without (0); and an
// edit of a 24 MP photo with a read-ahead decoding beside it (1) or not (0),
// on the offscreen window.
//
//   <build>/bench/shell_next_bench --benchmark_repetitions=9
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
#include "shell/main_window.h"

namespace {

using lumikado::TForm1;
namespace bench = lumikado::bench;
namespace shell = lumikado::shell;

struct Window {
  shell::QtDesktop desktop;
  lumikado::TApplication application{&desktop};
  TForm1 form;
  shell::MainWindow window{form, desktop};
  explicit Window(bool ahead, bool idle = true) {
    form.read_ahead.SetEnabled(ahead);
    form.read_ahead.SetIdlePriority(idle);
    window.ShowCentred();
    while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
  }
  void Press(void (TForm1::*handler)(void*)) {
    form.Dispatch([&] { (form.*handler)(nullptr); });
  }
};

// A folder of three w x h photos; the middle one's path.
std::string PhotoFolder(int w, int h) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("lumikado-bench-next-" + std::to_string(w) + "x" + std::to_string(h));
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    bench::EnsureTestPhotoFile((folder / name).string(), w, h);
  return (folder / "b.jpg").string();
}

void Open(Window& win, const std::string& path) {
  lumikado::TDropFiles drop{{path}, false};
  lumikado::TWMDropFiles msg{&drop, 0};
  win.form.Dispatch([&] { win.form.WMDropFiles(msg); });
  QCoreApplication::processEvents();
}

// When the view first paints a picture other than the one it showed.
class FullPaintWatch : public QObject {
 public:
  FullPaintWatch(TForm1& form, QWidget* view) : form_(form) { view->installEventFilter(this); }
  void Start() {
    const lumikado::TBitmap* before = form_.Image1->Picture().Graphic();
    before_ = before ? before->Handle().get() : nullptr;
    full_ms_ = -1;
    clock_.start();
  }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::Paint || !clock_.isValid() || full_ms_ >= 0) return false;
    const lumikado::TBitmap* now = form_.Image1->Picture().Graphic();
    if (now && now->Handle().get() != before_) full_ms_ = clock_.nsecsElapsed() / 1e6;
    return false;
  }
  double FullMs() const { return full_ms_; }

 private:
  TForm1& form_;
  const lumikado::TPixelStore* before_ = nullptr;
  QElapsedTimer clock_;
  double full_ms_ = -1;
};

// Time: 次の画像 until the view has painted the next photo. Between two
// presses 前の画像 goes back, and with the read-ahead the neighbour is read
// ahead whole before the press. Its worker runs at the usual priority here:
// what is timed comes after it, and in the idle class on a busy machine it
// may wait minutes for a core.
void BM_NextToScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool ahead = state.range(2) != 0;
  const std::string middle = PhotoFolder(w, h);
  Window win(ahead, false);
  Open(win, (std::filesystem::path(middle).parent_path() / "a.jpg").string());
  FullPaintWatch watch(win.form, win.window.findChild<QWidget*>("Image1"));
  for (auto _ : state) {
    if (ahead) win.form.read_ahead.WaitUntilIdle();
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      watch.Start();
      win.Press(&TForm1::SpeedButton16Click);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (watch.FullMs() >= 0) loop.quit();
    });
    poll.start(1);
    loop.exec();
    state.SetIterationTime(watch.FullMs() / 1e3);
    win.Press(&TForm1::SpeedButton15Click);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_NextToScreen)
    ->ArgsProduct({{6000}, {4000}, {0, 1}})
    ->Args({8192, 5464, 0})
    ->Args({8192, 5464, 1})
    // Each press waits for a whole decode beforehand: a few are enough.
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An edit of the 24 MP photo as the user makes it (first argument: 0
// シャープ, 1 a slider step), with a decode of its neighbour started just
// before it (second argument 1) or none. Time: the whole press.
// ahead_running: the share of edits that ended before that decode did, so
// that it ran beside the whole edit.
void BM_EditBesideReadAhead(benchmark::State& state) {
  const bool ahead = state.range(1) != 0;
  const std::string middle = PhotoFolder(6000, 4000);
  Window win(ahead);
  Open(win, middle);
  win.form.read_ahead.WaitUntilIdle();
  int position = 0;
  double running = 0;
  for (auto _ : state) {
    if (ahead) {
      state.PauseTiming();
      // A fresh decode of the neighbour after, at the read-ahead's priority.
      win.form.read_ahead.Stop();
      win.form.ReadNeighboursAhead(1);
      state.ResumeTiming();
    }
    if (state.range(0) == 0) {
      win.Press(&TForm1::SpeedButton12Click);
    } else {
      position = position == 5 ? -5 : 5;
      win.form.Dispatch([&] { win.form.TrackBar1->UserMove(position); });
    }
    QCoreApplication::processEvents();
    if (ahead && win.form.read_ahead.Held().empty()) running += 1;
  }
  state.counters["ahead_running"] = benchmark::Counter(running, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditBesideReadAhead)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
