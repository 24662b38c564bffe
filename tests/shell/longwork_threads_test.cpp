// Long work on a worker thread beside the real window, and the clipboard's
// picture encoded in the background. These tests start threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "shell/longwork.h"
#include "shell/picture.h"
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

TEST(ShellLongWorkThreads, CopiedPictureReachesOtherProgramsAsPng) {
  Shell s;
  const TBitmap first = PatternBitmap(300, 200);
  const TBitmap second = PatternBitmap(640, 480);
  s.desktop.ClipboardSetBitmap(&first);
  // A second copy replaces the first and its encoding.
  s.desktop.ClipboardSetBitmap(&second);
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
