// Long work on a worker thread beside the real window, and the clipboard's
// picture encoded in the background. These tests start threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "imaging/adjust.h"
#include "imaging/convolve.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/strips.h"
#include "retouch/edit_work.h"
#include "shell/longwork.h"
#include "shell/picture.h"
#include "shell/png.h"
#include "shell/widgets.h"
#include "tests/shell/support.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

using lumikado::testing::Bytes;
using lumikado::testing::PatternBitmap;

QProgressDialog* ShownProgressBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

// Work that polls until the window's thread has seen what the test looks
// for (or until it is stopped): whatever the threads' scheduling, all of it
// happens while the work runs.
TLongWork PollUntil(const std::atomic<bool>& seen, std::atomic<int>* polls = nullptr) {
  return [&seen, polls](TProgress& progress) {
    while (!seen.load()) {
      progress.Poll();
      if (polls) ++*polls;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
}

TEST(ShellLongWorkThreads, WindowPaintsTakesNoInputAndHoldsTimersUntilTheHandlerEnds) {
  Shell s;
  std::vector<std::string> order;
  // A timer of the program falls due while the work runs.
  s.form.Timer1->OnTimer = [&](void*) {
    order.push_back("timer");
    s.form.Timer1->SetEnabled(false);
  };
  int clicks = 0;
  s.form.SpeedButton7->OnClick = [&](void*) { ++clicks; };
  // Timers fire in the order they fall due: once `due`, started after the
  // program's timer with twice its interval, has fired, so has that one.
  bool due = false;
  QTimer due_timer;
  due_timer.setSingleShot(true);
  QObject::connect(&due_timer, &QTimer::timeout, [&] { due = true; });
  // The loop beside the work ticks, tries a click, and lets the work end
  // once the program's timer has fallen due.
  std::atomic<bool> seen{false};
  int ticks = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (++ticks == 3) QTest::mouseClick(s.Widget("SpeedButton7"), Qt::LeftButton);
    if (ticks > 5 && due) seen = true;
  });
  probe.start(10);

  s.Event([&] {
    s.form.Timer1->Interval = 50;
    s.form.Timer1->SetEnabled(true);
    due_timer.start(100);
    lumikado::RunLongWork(TLongWorkKind::Open, PollUntil(seen));
    order.push_back("handler end");
  });
  EXPECT_EQ(order, std::vector<std::string>{"handler end"});
  EXPECT_GT(ticks, 5);   // the loop kept running beside the work
  EXPECT_EQ(clicks, 0);  // and took no input
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, kPatienceMs));
  EXPECT_EQ(order, (std::vector<std::string>{"handler end", "timer"}));
}

// キャンセル by its button, and by Escape, which must not just hide the box.
TEST(ShellLongWorkThreads, CancelInTheProgressBoxStopsTheWorkAsAnAbort) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "button");
    Shell s;
    std::atomic<int> polls{0};
    QElapsedTimer clock;
    qint64 pressed_at = -1;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
      QProgressDialog* box = ShownProgressBox();
      if (!box || pressed_at >= 0) return;
      EXPECT_EQ(box->labelText(), QStringLiteral("画像を読み込んでいます…"));
      auto* cancel = box->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
      pressed_at = clock.elapsed();
      if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    });
    presser.start(20);
    clock.start();
    bool aborted = false;
    // Work with no end of its own: only the cancel stops it.
    const std::atomic<bool> never{false};
    s.Event([&] {
      try {
        lumikado::RunLongWork(TLongWorkKind::Open, PollUntil(never, &polls));
      } catch (const EAbort&) {
        aborted = true;
        throw;  // the dispatch point swallows it
      }
    });
    EXPECT_TRUE(aborted);
    // Not before the box's delay; Qt's coarse timers may fire 5 % early.
    EXPECT_GE(pressed_at, kProgressBoxDelayMs - kProgressBoxDelayMs / 20);
    EXPECT_GT(polls.load(), 0);
    EXPECT_EQ(ShownProgressBox(), nullptr);
  }
}

// Past the point of no return the box loses キャンセル, and Escape neither
// stops the work nor hides the box.
TEST(ShellLongWorkThreads, OnceTheFileIsBeingReplacedTheBoxStaysToTheEnd) {
  Shell s;
  bool escaped = false, shown_after = false;
  std::atomic<bool> checked{false};
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    QProgressDialog* box = ShownProgressBox();
    if (escaped && !checked) {  // a tick after the key
      shown_after = box != nullptr;
      checked = true;
    }
    if (!box || escaped || box->findChild<QPushButton*>()) return;
    QTest::keyClick(box, Qt::Key_Escape);
    escaped = true;
  });
  presser.start(20);
  bool finished = false;
  s.Event([&] {
    lumikado::RunLongWork(TLongWorkKind::Save, [&](TProgress& progress) {
      progress.EndOfCancel();
      PollUntil(checked)(progress);
      finished = true;
    });
  });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(shown_after);
  EXPECT_TRUE(finished);
}

TEST(ShellLongWorkThreads, ErrorsOfTheWorkReachTheHandler) {
  Shell s;
  std::string caught;
  s.Event([&] {
    try {
      lumikado::RunLongWork(TLongWorkKind::Save, [](TProgress&) { throw EJPEG(42); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
  });
  EXPECT_EQ(caught, "JPEG エラー #42");
}

TEST(ShellLongWorkThreads, OpeningAndSavingRunBesideTheWindow) {
  Shell s;
  const std::string photo = PatternJpeg(1200, 900);
  s.Drop({photo});
  ASSERT_TRUE(s.form.Image1->HoldsGraphic());
  EXPECT_EQ(s.form.Image3->Picture().Graphic()->Width(), 1200);
  s.Event([&] {
    s.form.RadioGroup1->SetItemIndex(1);  // 上書き保存
    s.form.SpeedButton2Click(nullptr);
  });
  EXPECT_FALSE(s.form.Image1->HoldsGraphic());
  TJPEGImage check;
  check.LoadFromFile(photo);
  EXPECT_EQ(check.Width(), 1200);
}

// A large picture's filter runs beside the window, which paints the preview
// of the result first; the picture is the same as the model's own run.
TEST(ShellLongWorkThreads, AnEditRunsBesideTheWindowShowingItsPreviewFirst) {
  Shell s;
  const TBitmap picture = PatternBitmap(1600, 1200);
  s.Event([&] {
    s.form.PageControl1->SetActivePage(s.form.TabSheet4);
    s.form.Image1->Picture().Assign(&picture);
    s.form.Image3->Picture().Assign(&picture);
    s.form.FitToWindow(picture.Width(), picture.Height(), true);
  });
  struct PreviewPaints : QObject {
    const TImage* image = nullptr;
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && image->Preview()) ++seen;
      return false;
    }
  } paints;
  paints.image = s.form.Image1;
  s.Widget("Image1")->installEventFilter(&paints);
  const LongEditBar always(1);
  s.Event([&] { s.form.SpeedButton12Click(nullptr); });
  EXPECT_GE(paints.seen, 1);
  EXPECT_EQ(s.form.Image1->Preview(), nullptr);
  TBitmap expected;
  expected.SetHandle(Convolve3x3(picture.Handle(), kSharpenKernel, 16, 0));
  EXPECT_EQ(Bytes(*s.form.Image1->Picture().Graphic()), Bytes(expected));
  EXPECT_TRUE(
      s.form.Image3->Picture().Graphic()->SharesPixelsWith(*s.form.Image1->Picture().Graphic()));
}

// The window with a desktop that holds each long work until the test lets
// it go (or the user stops it), and counts them.
struct HeldWorkDesktop : QtDesktop {
  void RunLongWork(TLongWorkKind kind, const TLongWork& work) override {
    ++runs;
    QtDesktop::RunLongWork(kind, [&](TProgress& progress) {
      while (!go.load() && !progress.CancelRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      work(progress);
    });
  }
  std::atomic<bool> go{false};
  int runs = 0;
};

struct HeldWorkShell {
  HeldWorkShell() {
    window.ShowCentred();
    if (!QTest::qWaitForWindowExposed(&window, kPatienceMs))
      throw std::runtime_error("window not exposed");
  }
  HeldWorkDesktop desktop;
  TApplication application{&desktop};
  TForm1 form;
  MainWindow window{form, desktop};
};

void ShowOnAdjustTab(HeldWorkShell& s, const TBitmap& picture) {
  s.form.Dispatch([&] { s.form.ShowPicture(picture, PictureChange::kPasted); });
  s.form.Dispatch([&] { s.form.PageControl1->UserPick(s.form.TabSheet4); });
}

// A press on the brightness track, right of the thumb, as the window system
// delivers it (so the button's state is the system's too); the release is
// left to the test.
QPoint TrackEnd(HeldWorkShell& s) {
  auto* slider = s.window.findChild<QSlider*>(QStringLiteral("TrackBar1"));
  const QRect groove = SliderPart(slider, QStyle::SC_SliderGroove);
  const QRect handle = SliderPart(slider, QStyle::SC_SliderHandle);
  return slider->mapTo(&s.window, QPoint(groove.right() - 1, handle.center().y()));
}

// On a picture whose redraw is long work, a click on the track is one page,
// redrawn once, however long the redraw takes and even though the release
// reaches the window while it runs; キャンセル leaves slider, label and
// picture as they were.
TEST(ShellLongWorkThreads, AClickOnASlidersTrackIsOnePageAndCancelKeepsItAllAsItWas) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let run");
    HeldWorkShell s;
    const TBitmap picture = PatternBitmap(160, 120);
    ShowOnAdjustTab(s, picture);
    const LongEditBar always(1);
    QWindow* window = s.window.windowHandle();
    const QPoint at = TrackEnd(s);
    bool released = false, cancelled = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!s.application.InLongWork()) return;
      if (!released) {
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        released = true;
        if (!cancel) s.desktop.go = true;
      }
      QProgressDialog* box = ShownProgressBox();
      if (cancel && box && !cancelled) {
        cancelled = true;
        QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
      }
    });
    user.start(5);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    user.stop();
    ASSERT_TRUE(released);
    EXPECT_EQ(cancelled, cancel);
    EXPECT_EQ(s.desktop.runs, 1);

    const int want = cancel ? 0 : 4;
    auto* slider = s.window.findChild<TrackBarView*>(QStringLiteral("TrackBar1"));
    EXPECT_EQ(s.form.TrackBar1->Position(), want);
    EXPECT_EQ(slider->value(), want);
    EXPECT_EQ(slider->sliderPosition(), want);
    EXPECT_EQ(s.window.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("明るさ　　") + QString::number(want));
    EXPECT_EQ(Bytes(*s.form.Image1->Picture().Graphic()), Bytes(AdjustedCopy(picture, want, 0)));
    // Nothing goes on once the button is up.
    EXPECT_FALSE(slider->Repeating());
  }
}

// Held down, the press pages again, each page redrawn before the next, until
// the thumb reaches the pointer at the track's end.
TEST(ShellLongWorkThreads, AHeldPressOnASlidersTrackPagesOnToThePointer) {
  HeldWorkShell s;
  s.desktop.go = true;
  const TBitmap picture = PatternBitmap(160, 120);
  ShowOnAdjustTab(s, picture);
  const LongEditBar always(1);
  QWindow* window = s.window.windowHandle();
  const QPoint at = TrackEnd(s);
  std::vector<int> seen;
  bool redrawing = false, overlapped = false;
  s.form.TrackBar1->OnChange = [&](void*) {
    overlapped |= redrawing;
    redrawing = true;
    seen.push_back(s.form.TrackBar1->Position());
    s.form.bricon();
    redrawing = false;
  };
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(seen, std::vector<int>{4});
  EXPECT_TRUE(QTest::qWaitFor([&] { return s.form.TrackBar1->Position() == 16; }, kPatienceMs));
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(seen.back(), 16);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(s.desktop.runs, static_cast<int>(seen.size()));
  EXPECT_EQ(s.window.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
            QStringLiteral("明るさ　　16"));
  EXPECT_EQ(Bytes(*s.form.Image1->Picture().Graphic()), Bytes(AdjustedCopy(picture, 16, 0)));
}

TEST(ShellLongWorkThreads, CopiedPictureReachesOtherProgramsAsPng) {
  Shell s;
  const TBitmap first = PatternBitmap(300, 200);
  const TBitmap second = PatternBitmap(640, 480);
  s.desktop.ClipboardSetBitmap(&first, {});
  // A second copy replaces the first and its encoding.
  s.desktop.ClipboardSetBitmap(&second, {});
  // Another program reads it from its own thread.
  QByteArray png;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  std::thread reader([&] { png = data->data(QStringLiteral("image/png")); });
  reader.join();
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
  EXPECT_EQ(Bytes(BitmapFromImage(decoded)), Bytes(second));
  // Pasting it back in this program takes the bitmap itself.
  EXPECT_TRUE(s.desktop.ClipboardGetBitmap().SharesPixelsWith(second));
}

// The PNG read as a strict reader does: every chunk's CRC, the one zlib
// stream with its checksum, and the rows unfiltered. Empty if anything is off.
TBitmap StrictlyDecoded(const std::vector<uint8_t>& png) {
  auto u32 = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 |
           png[at + 3];
  };
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) return {};
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> stream;
  bool ended = false;
  for (size_t at = 8; at + 12 <= png.size() && !ended;) {
    const uint32_t n = u32(at);
    if (at + 12 + n > png.size()) return {};
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    if (crc32(0, png.data() + at + 4, n + 4) != u32(at + 8 + n)) return {};
    const uint8_t* data = png.data() + at + 8;
    if (type == "IHDR") {
      w = u32(at + 8);
      h = u32(at + 12);
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return {};
    } else if (type == "IDAT") {
      stream.insert(stream.end(), data, data + n);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + n;
  }
  const size_t line = 1 + 3 * size_t{w};
  std::vector<uint8_t> raw(line * h);
  uLongf length = raw.size();
  if (!ended || uncompress(raw.data(), &length, stream.data(), stream.size()) != Z_OK ||
      length != raw.size())
    return {};
  TBitmap out;
  out.AllocateUninitialized(static_cast<int32_t>(w), static_cast<int32_t>(h));
  std::vector<uint8_t> above(3 * size_t{w}, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = raw.data() + line * y;
    if (row[0] != 2) return {};  // every row is filtered Up
    TTriple* p = out.ScanLine(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c)
        above[3 * x + c] = static_cast<uint8_t>(above[3 * x + c] + row[1 + 3 * x + c]);
      p[x] = TTriple{above[3 * x + 2], above[3 * x + 1], above[3 * x]};
    }
  }
  return out;
}

// Rows deflated in blocks on every core join into one PNG that a strict
// reader and Qt read as the picture, byte for byte, and the same on one
// thread as on all.
TEST(ShellLongWorkThreads, TheClipboardsPngIsThePictureExactly) {
  std::mt19937 random(5);
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {3000, 1}, {1, 4000}, {700, 1500}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const TBitmap picture = lumikado::testing::MakeBitmap(w, h, [&](int32_t x, int32_t y) {
      // Noise over a ramp: both the smooth and the rough parts of a photo.
      return TTriple{static_cast<uint8_t>(x + (random() & 15)), static_cast<uint8_t>(y),
                     static_cast<uint8_t>(random())};
    });
    const std::atomic<bool> go{false};
    std::vector<uint8_t> png, one_thread;
    ASSERT_TRUE(EncodePng(picture, png, go));
    {
      const ThreadLimit one(1);
      ASSERT_TRUE(EncodePng(picture, one_thread, go));
    }
    EXPECT_EQ(png, one_thread);
    EXPECT_EQ(Bytes(StrictlyDecoded(png)), Bytes(picture));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(Bytes(BitmapFromImage(decoded)), Bytes(picture));
  }
  std::vector<uint8_t> stopped;
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(EncodePng(lumikado::testing::PatternBitmap(64, 64), stopped, stop));
}

TEST(ShellLongWorkThreads, PastedPictureFromAnotherProgramDecodesAndStops) {
  const TBitmap picture = PatternBitmap(500, 300);
  QByteArray png;
  {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WrapBitmap(picture).save(&out, "PNG"));
  }
  TProgress progress;
  EXPECT_EQ(Bytes(DecodePicture(png, progress)), Bytes(picture));
  TProgress stopped;
  stopped.Cancel();
  EXPECT_THROW(DecodePicture(png, stopped), EAbort);
}

}  // namespace
}  // namespace lumikado::shell::testing
