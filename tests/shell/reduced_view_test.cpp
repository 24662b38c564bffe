// The photo on screen at once: while a photo opens, a reduced decode of it
// stands fitted where it will be shown, and the window's handlers see only
// the full picture. These tests start threads.
#include "shell/reduced_view.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/longwork.h"
#include "tests/shell/support.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

// Once the full decode has begun, the open's work waits at its polls until
// the test has acted on the window, while the reduced decode beside it goes
// on and shows its picture: whatever the threads' scheduling, the test acts
// before the full picture lands.
struct HeldOpen {
  std::atomic<bool> acted{false};
  void Hold(QtDesktop& desktop) {
    desktop.watch_long_work = [this](TProgress& progress) {
      progress.OnPoll = [this](TProgress& p) {
        QElapsedTimer patience;  // only a cap against a hang
        patience.start();
        while (p.Permille() > 0 && !acted && patience.elapsed() < kPatienceMs)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
    };
  }
};

TEST(ShellOpenThreads, AReducedPictureStandsFittedUntilACopyPressedMeanwhileCopiesTheFullOne) {
  // Large enough for a quarter of each side to cover the fitted view.
  const std::string path = PatternJpeg(2400, 1800);
  Shell s;
  HeldOpen open;
  open.Hold(s.desktop);
  auto* reduced = s.window.findChild<ReducedView*>("ReducedView");
  ASSERT_NE(reduced, nullptr);
  QRect reduced_place;
  bool model_empty_meanwhile = false;
  QImage reduced_shot;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (open.acted || !reduced->isVisible() || reduced->Painted() == 0) return;
    reduced_place = reduced->geometry();
    reduced_shot = reduced->grab().toImage();
    model_empty_meanwhile = !s.form.PictureShown();
    // コピー by its key, before the full picture has landed.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(s.window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    open.acted = true;
  });
  probe.start(5);
  s.Drop({path});
  ASSERT_TRUE(open.acted);
  ASSERT_TRUE(s.form.PictureShown());
  // Where the view then shows the photo, and as the view shows it.
  EXPECT_EQ(reduced_place, s.Widget("Image1")->geometry());
  EXPECT_TRUE(model_empty_meanwhile);
  EXPECT_FALSE(reduced->isVisible());
  const TBitmap& photo = *s.form.Image1->Picture().Graphic();
  EXPECT_EQ(photo.Width(), 2400);
  for (QPoint at : {QPoint(40, 40), QPoint(300, 200)}) {
    const TTriple p =
        photo.Pixel(at.x() * 2400 / reduced_place.width(), at.y() * 1800 / reduced_place.height());
    EXPECT_NEAR(qGreen(reduced_shot.pixel(at)), p.G, 12);
    EXPECT_NEAR(qBlue(reduced_shot.pixel(at)), p.B, 12);
  }
  // The key waited for the full picture, and copied it.
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !clipboard->image().isNull(); }, kPatienceMs));
  const QImage copied = clipboard->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(copied.size(), QSize(2400, 1800));
  const TTriple p = photo.Pixel(1234, 567);
  EXPECT_EQ(copied.pixel(1234, 567), qRgb(p.R, p.G, p.B));
}

}  // namespace
}  // namespace lumikado::shell::testing
