// How long the real window's event loop stalls during long work. A timer fires
// every 10 ms in the window (offscreen) and records the longest gap between
// two of its ticks while the window opens a 150-megapixel photo, refuses a
// hostile file, hands a copied 24-megapixel picture to another program, or
// saves 150 megapixels. Each case runs as the window does it (the work on a
// worker beside the progress box, /1) and, for comparison, with the work on
// the window's own thread (/0).
//
//   <build>/bench/shell_stall_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true
//
// Counters: gap_ms, the longest gap; for the clipboard also ready_ms, from the
// copy until the other program has the PNG; for a cancel, cancel_ms, from
// キャンセル until the handler has returned.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/form1.h"
#include "bench/test_photo.h"
#include "platform/jpeg.h"
#include "platform/strips.h"
#include "shell/desktop.h"
#include "shell/longwork.h"
#include "shell/main_window.h"
#include "shell/picture.h"
#include "shell/png.h"
#include "shell/widgets.h"
#include "tests/shell/slider_part.h"
#include "tests/support/jpeg_writer.h"

namespace {

using namespace lumikado;

// The window's desktop, or one that runs long work on the window's thread.
class Desktop : public shell::QtDesktop {
 public:
  bool on_worker = true;
  void RunLongWork(TLongWorkKind kind, const TLongWork& work) override {
    if (on_worker) {
      QtDesktop::RunLongWork(kind, work);
    } else {
      // The base's inline run: the work on the window's thread, for comparison.
      TDesktopServices::RunLongWork(kind, work);  // NOLINT(bugprone-parent-virtual-call)
    }
  }
};

struct Window {
  Desktop desktop;
  TApplication application{&desktop};
  TForm1 form;
  shell::MainWindow window{form, desktop};
  explicit Window(bool on_worker) {
    desktop.on_worker = on_worker;
    window.ShowCentred();
    while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
  }
};

// Records the longest gap between ticks of a 10 ms timer, and closes every
// message box that opens (a refusal) after it has shown.
class StallProbe {
 public:
  StallProbe() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
    });
    clock_.start();
    timer_.start(10);
  }
  qint64 Longest() const { return std::max(longest_, clock_.elapsed() - last_); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Runs `action` as an event inside the running loop and returns its time.
// The loop runs on for 400 ms afterwards, so the probe also sees what the
// window does after the handler: the view's exact rescale comes 150 ms after
// a draft.
double RunInLoop(const std::function<void()>& action) {
  QEventLoop loop;
  QElapsedTimer clock;
  double seconds = 0;
  QTimer::singleShot(30, [&] {
    clock.start();
    action();
    seconds = clock.nsecsElapsed() / 1e9;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
  });
  loop.exec();
  return seconds;
}

std::string Photo150() {
  std::string path = (std::filesystem::temp_directory_path() / "lumikado-bench-150mp.jpg").string();
  bench::EnsureTestPhotoFile(path, 15000, 10000);
  return path;
}

// 13000 x 13000 grey with real data for every block (one bit each) and then
// the same empty scan 999 times: what the work budget stops part way.
std::string EmptyScans() {
  std::string path =
      (std::filesystem::temp_directory_path() / "lumikado-bench-empty-scans.jpg").string();
  if (std::filesystem::exists(path)) return path;
  const int w = 13000;
  const std::vector<uint8_t> honest = lumikado::testing::EncodeJpeg(
      w, w, 1, [](int, uint8_t* row) { std::memset(row, 128, w); },
      {.quality = 75, .scans = {{{0}, 0, 0}, {{0}, 1, 63}}, .optimize_coding = true});
  const std::vector<uint8_t> out = lumikado::testing::RepeatLastScan(honest, 999);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return path;
}

void BM_Open150MP(benchmark::State& state) {
  const std::string path = Photo150();
  Window win(state.range(0) != 0);
  qint64 gap = 0;
  for (auto _ : state) {
    StallProbe probe;
    state.SetIterationTime(RunInLoop([&] { bench::DropFile(win.form, path); }));
    gap = std::max(gap, probe.Longest());
    if (!win.form.PictureShown()) state.SkipWithError("not opened");
    win.form.Dispatch([&] { win.form.ClearPictures(); });
  }
  state.counters["gap_ms"] = static_cast<double>(gap);
}
BENCHMARK(BM_Open150MP)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenEmptyScans(benchmark::State& state) {
  const std::string path = EmptyScans();
  Window win(state.range(0) != 0);
  qint64 gap = 0;
  for (auto _ : state) {
    StallProbe probe;
    state.SetIterationTime(RunInLoop([&] { bench::DropFile(win.form, path); }));
    gap = std::max(gap, probe.Longest());
    if (win.form.PictureShown()) state.SkipWithError("opened");
  }
  state.counters["gap_ms"] = static_cast<double>(gap);
}
BENCHMARK(BM_OpenEmptyScans)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Save150MP(benchmark::State& state) {
  const TBitmap photo = bench::MakeTestPhoto(15000, 10000);
  std::string path = (std::filesystem::temp_directory_path() / "lumikado-bench-save.jpg").string();
  Window win(state.range(0) != 0);
  qint64 gap = 0;
  for (auto _ : state) {
    win.form.Dispatch([&] {
      win.form.Image1->Picture().Assign(&photo);
      win.form.filname = path;
      win.form.RadioGroup1->SetItemIndex(1);  // 上書き保存
    });
    StallProbe probe;
    state.SetIterationTime(
        RunInLoop([&] { win.form.Dispatch([&] { win.form.SpeedButton2Click(nullptr); }); }));
    gap = std::max(gap, probe.Longest());
  }
  std::filesystem::remove(path);
  state.counters["gap_ms"] = static_cast<double>(gap);
}
BENCHMARK(BM_Save150MP)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// キャンセル pressed as soon as the progress box shows while opening 150
// megapixels.
void BM_CancelOpen150MP(benchmark::State& state) {
  const std::string path = Photo150();
  Window win(true);
  QElapsedTimer clock;
  qint64 pressed = 0, idle = 0;
  for (auto _ : state) {
    pressed = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible() && !pressed) {
          pressed = clock.nsecsElapsed();
          box->findChild<QPushButton*>()
              ->click();  // as the user does: cancel() alone stops nothing
        }
      }
    });
    StallProbe probe;
    RunInLoop([&] {
      clock.start();
      presser.start(5);
      bench::DropFile(win.form, path);
      idle = clock.nsecsElapsed();
    });
    if (win.form.PictureShown() || pressed == 0) state.SkipWithError("not cancelled");
    state.SetIterationTime((idle - pressed) / 1e9);
    state.counters["gap_ms"] = static_cast<double>(probe.Longest());
  }
}
BENCHMARK(BM_CancelOpen150MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Another program asks for a copied 24 MP picture at once (/0) or a second
// after the copy (/1000). Before, Qt encoded the PNG on the window's thread
// when asked (/-1: asked at once, the encoding as Qt did it), and later the
// window waited for the rest of the encoding on a worker (/-2: asked at
// once, the window's thread blocked until the PNG is there).
void BM_ClipboardRead24MP(benchmark::State& state) {
  const TBitmap photo = bench::MakeTestPhoto(6000, 4000);
  const int ask_after = static_cast<int>(state.range(0));
  Window win(true);
  qint64 gap = 0;
  double ready_ms = 0;
  for (auto _ : state) {
    StallProbe probe;
    QElapsedTimer clock;
    QByteArray png;
    double seconds = RunInLoop([&] {
      clock.start();
      if (ask_after == -1) {
        // The old way: the image itself on the clipboard, encoded when asked.
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        shell::WrapBitmap(photo).copy().save(&out, "PNG");
        ready_ms = clock.nsecsElapsed() / 1e6;
        return;
      }
      win.desktop.ClipboardSetBitmap(&photo, {});
      if (ask_after == -2) {
        std::thread other([&] {
          png = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
        });
        other.join();
        ready_ms = clock.nsecsElapsed() / 1e6;
        return;
      }
      QEventLoop wait;
      QTimer::singleShot(ask_after, [&] {
        // What Qt does on the window's thread when another program asks.
        png = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
        ready_ms = clock.nsecsElapsed() / 1e6;
        wait.quit();
      });
      wait.exec();
    });
    if (png.isEmpty()) state.SkipWithError("no PNG");
    state.SetIterationTime(seconds);
    gap = std::max(gap, probe.Longest());
    state.counters["png_mb"] = png.size() / 1e6;
  }
  state.counters["gap_ms"] = static_cast<double>(gap);
  state.counters["ready_ms"] = ready_ms;
}
BENCHMARK(BM_ClipboardRead24MP)
    ->Arg(-1)
    ->Arg(-2)
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The clipboard's PNG of a 24 MP photo alone: coded by Huffman codes (as a
// copy does) or stored, on one thread (/1) or all (/0). png_mb: its size.
void BM_ClipboardPng24MP(benchmark::State& state) {
  static const TBitmap photo = bench::MakeTestPhoto(6000, 4000);
  const auto packing = state.range(0) ? shell::PngPacking::Stored : shell::PngPacking::Huffman;
  ThreadLimit threads(state.range(1) ? static_cast<int>(state.range(1)) : MaxThreads());
  const std::atomic<bool> go{false};
  std::vector<uint8_t> png;
  for (auto _ : state) {
    png.clear();
    shell::EncodePng(photo, png, go, packing);
  }
  state.counters["png_mb"] = static_cast<double>(png.size()) / 1e6;
  state.SetLabel(state.range(0) ? "stored" : "huffman");
}
BENCHMARK(BM_ClipboardPng24MP)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- edits of a 150-megapixel photo ----

const TBitmap& Photo150Bitmap() {
  static const TBitmap photo = bench::MakeTestPhoto(15000, 10000);
  return photo;
}

// The photo as an open leaves it, fitted, on the given tab.
void ShowPhoto(Window& win, TTabSheet* tab) {
  const TBitmap& photo = Photo150Bitmap();
  win.form.Dispatch([&] {
    win.form.Image1->SetTop(90);
    win.form.Image1->SetLeft(0);
    win.form.Image1->Picture().Assign(&photo);
    win.form.FitToWindow(photo.Width(), photo.Height(), true);
    win.form.Image2->Picture().Assign(&photo);
    win.form.Image3->Picture().Assign(&photo);
    win.form.PageControl1->UserPick(tab);
  });
  // Until the view has its exact copy: the edit is timed alone.
  auto* view = win.window.findChild<shell::ImageView*>("Image1");
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300 ||
         ((view->ShowsDraft() || view->Refining()) && waited.elapsed() < 20000))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Records when the view first paints the program's preview after Start().
class PreviewWatch : public QObject {
 public:
  explicit PreviewWatch(const TImage* image) : image_(image) {}
  void Start(QWidget* view) {
    view->installEventFilter(this);
    clock_.start();
    painted_ms_ = -1;
  }
  double PaintedMs() const { return painted_ms_; }
  // The view paints here, so that the time is taken once it has painted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !image_->Preview() || painted_ms_ >= 0) return false;
    static_cast<QWidget*>(watched)->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, event);
    painted_ms_ = clock_.nsecsElapsed() / 1e6;
    return true;
  }

 private:
  const TImage* image_;
  QElapsedTimer clock_;
  double painted_ms_ = -1;
};

// The mouse over a widget, as the window system delivers it.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

enum Edit : int64_t {
  kSharpen,
  kBlur,
  kKeyStep,
  kDrag,
  kResize,
  kTrim,
  kUndo,
  kPreset,    // a ratio on the trimming tab
  kViewMode,  // 実寸表示 and back
  kTabs,      // the trimming tab, then the adjust tab
  kCopy,
};

// A drag of a slider's thumb across its track in 8 steps, 16 ms apart (a
// mouse at 60 Hz), then let go. Returns the longest step, from the mouse's
// move until the view has painted it.
double DragThumb(QSlider* slider) {
  const QPoint from = shell::testing::SliderPart(slider, QStyle::SC_SliderHandle).center();
  Mouse(slider, QEvent::MouseButtonPress, from);
  double longest = 0;
  QEventLoop loop;
  QTimer steps;
  int step = 0;
  QObject::connect(&steps, &QTimer::timeout, [&] {
    const QPoint at(from.x() + (slider->width() - from.x()) * (step + 1) / 8, from.y());
    if (step++ < 8) {
      QElapsedTimer clock;
      clock.start();
      Mouse(slider, QEvent::MouseMove, at);
      longest = std::max(longest, clock.nsecsElapsed() / 1e6);
      return;
    }
    steps.stop();
    Mouse(slider, QEvent::MouseButtonRelease, at);
    loop.quit();
  });
  steps.start(16);
  loop.exec();
  return longest;
}

// Each edit of the photo as the user makes it: the longest gap of the event
// loop, when the view first paints the look at the result (screen_ms), and
// for a drag its longest step to the screen (step_ms).
void BM_Edit150MP(benchmark::State& state) {
  const auto edit = static_cast<Edit>(state.range(0));
  Window win(state.range(1) != 0);
  TForm1& f = win.form;
  const bool on_trim_tab = edit == kTrim || edit == kUndo || edit == kPreset;
  TTabSheet* tab = edit == kResize ? f.TabSheet3 : on_trim_tab ? f.TabSheet2 : f.TabSheet4;
  ShowPhoto(win, tab);
  if (edit == kResize) f.Dispatch([&] { f.Edit1->SetText("7500"); });
  if (edit == kTrim || edit == kUndo)
    f.Dispatch([&] { f.RadioGroup2->UserSelect(2); });  // 横４：縦３
  if (edit == kUndo) f.Dispatch([&] { f.SpeedButton5Click(nullptr); });
  PreviewWatch watch(f.Image1);
  QWidget* view = win.window.findChild<QWidget*>("Image1");
  auto* slider = win.window.findChild<QSlider*>("TrackBar1");
  qint64 gap = 0;
  double step_ms = 0;
  for (auto _ : state) {
    StallProbe probe;
    state.SetIterationTime(RunInLoop([&] {
      watch.Start(view);
      switch (edit) {
        case kSharpen:
          f.Dispatch([&] { f.SpeedButton12Click(nullptr); });
          break;
        case kBlur:
          f.Dispatch([&] { f.SpeedButton13Click(nullptr); });
          break;
        case kKeyStep: {
          QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
          QApplication::sendEvent(slider, &press);
        } break;
        case kDrag:
          step_ms = DragThumb(slider);
          break;
        case kResize:
          f.Dispatch([&] { f.SpeedButton3Click(nullptr); });
          break;
        case kTrim:
          f.Dispatch([&] { f.SpeedButton5Click(nullptr); });
          break;
        case kUndo:
          f.Dispatch([&] { f.SpeedButton6Click(nullptr); });
          break;
        case kPreset:
          f.Dispatch([&] { f.RadioGroup2->UserSelect(6); });  // 横１：縦１
          break;
        case kViewMode:
          f.Dispatch([&] { f.SpeedButton14->Click(); });
          f.Dispatch([&] { f.SpeedButton14->Click(); });
          break;
        case kTabs:
          f.Dispatch([&] { f.PageControl1->UserPick(f.TabSheet2); });
          f.Dispatch([&] { f.PageControl1->UserPick(f.TabSheet4); });
          break;
        case kCopy:
          f.Dispatch([&] { f.SpeedButton10->Click(); });
          break;
      }
    }));
    gap = std::max(gap, probe.Longest());
  }
  state.counters["gap_ms"] = static_cast<double>(gap);
  if (watch.PaintedMs() >= 0) state.counters["screen_ms"] = watch.PaintedMs();
  if (edit == kDrag) state.counters["step_ms"] = step_ms;
  static const char* const kNames[] = {"sharpen", "blur",   "key_step",  "drag", "resize", "trim",
                                       "undo",    "preset", "view_mode", "tabs", "copy"};
  state.SetLabel(kNames[edit]);
}
BENCHMARK(BM_Edit150MP)
    ->ArgsProduct({{kSharpen, kBlur, kKeyStep, kDrag, kResize, kTrim, kUndo, kPreset, kViewMode,
                    kTabs, kCopy},
                   {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
