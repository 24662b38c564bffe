// Picture slots on the screen: opening by a drop, drawing the view scaled,
// the transparent overlay, repainting, and the conversions behind them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "imaging/adjust.h"
#include "shell/picture.h"
#include "shell/widgets.h"
#include "tests/shell/support.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

using lumikado::testing::MakeBitmap;
using lumikado::testing::NoiseBitmap;
using lumikado::testing::SolidBitmap;

constexpr TTriple kRed{0, 0, 255};
constexpr TTriple kBlue{255, 0, 0};

QRgb Rgb(TTriple c) { return qRgb(c.R, c.G, c.B); }

TEST(ShellPictures, ADroppedFileOpensAndIsDrawnFitted) {
  Shell s;
  const std::string path = PatternJpeg(800, 600);
  s.Drop({path, "/nowhere/second.jpg"});
  ASSERT_TRUE(s.form.PictureShown());
  EXPECT_EQ(s.form.filname, path);
  EXPECT_EQ(s.Widget("Image1")->geometry(), QRect(0, 90, 497, 373));

  // The pattern runs blue from left to right and green from top to bottom.
  const QImage shot = s.Grab();
  const TBitmap& picture = *s.form.Image1->Picture().Graphic();
  for (QPoint at : {QPoint(60, 140), QPoint(400, 400), QPoint(250, 300)}) {
    SCOPED_TRACE(at.x());
    const int sx = (at.x() - 0) * 800 / 497, sy = (at.y() - 90) * 600 / 373;
    const TTriple expected = picture.Pixel(sx, sy);
    EXPECT_NEAR(qBlue(shot.pixel(at)), expected.B, 10);
    EXPECT_NEAR(qGreen(shot.pixel(at)), expected.G, 10);
  }
}

TEST(ShellPictures, ADroppedNameKeepsEveryByte) {
  Shell s;
  // Not UTF-8, and far longer than 259 characters.
  const std::string folder = lumikado::testing::TempDir() + "/" + std::string(200, 'd');
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/caf\xe9 \xff " + std::string(100, 'n') + ".jpg";
  lumikado::testing::WriteJpeg(path, lumikado::testing::PatternBitmap(40, 30));
  {
    ModalAnswerer ok;
    s.Drop({path});
    EXPECT_TRUE(ok.boxes.empty()) << ok.boxes[0].text.toStdString();
  }
  EXPECT_EQ(s.form.filname, path);
  ASSERT_TRUE(s.form.PictureShown());
  EXPECT_EQ(s.form.Image1->Picture().Graphic()->Width(), 40);
}

TEST(ShellPictures, NonFilesAreNotTakenAsDrops) {
  Shell s;
  QMimeData text;
  text.setText("/tmp/a.jpg");
  QDragEnterEvent enter(QPoint(10, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&s.window, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST(ShellPictures, AnErrorIsShownAndTheWindowStaysUsable) {
  Shell s;
  const std::string path = lumikado::testing::TempDir() + "/not-a.jpg";
  { std::ofstream(path) << "plain text"; }
  {
    ModalAnswerer ok;
    s.Drop({path});
    ASSERT_EQ(ok.boxes.size(), 1u);
    EXPECT_EQ(ok.boxes[0].title, QString::fromUtf8("ルミカド Ver.1.12"));
    EXPECT_TRUE(ok.boxes[0].text.startsWith(QString::fromUtf8("JPEG エラー #")));
    EXPECT_TRUE(
        ok.boxes[0].text.endsWith(QString::fromStdString("\n開こうとしたファイル: " + path)));
  }
  EXPECT_TRUE(s.window.isVisible());
  s.Drop({PatternJpeg(40, 30)});
  EXPECT_TRUE(s.form.PictureShown());
}

// The notice that a file ends early is about the picture: it shows once the
// picture is drawn behind it, and the title already names the file.
TEST(ShellPictures, TheCutShortNoticeShowsOverThePictureDrawn) {
  Shell s;
  // Larger than the window: the view draws a scaled copy, which it counts.
  const std::string path = PatternJpeg(800, 600, "cut.jpg");
  std::vector<uint8_t> bytes = lumikado::testing::ReadBytes(path);
  bytes.resize(bytes.size() / 2);
  lumikado::testing::WriteBytes(path, bytes);
  auto* view = s.Widget<ImageView>("Image1");
  int copies = -1;
  QRect placed;
  QString title, text;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || copies >= 0) return;
    copies = view->CopiesMade();
    placed = view->geometry();
    title = s.window.windowTitle();
    text = box->text();
    box->buttons().first()->click();
  });
  look.start(5);
  s.Drop({path});
  ASSERT_TRUE(QTest::qWaitFor([&] { return copies >= 0; }, kPatienceMs));
  EXPECT_TRUE(text.contains(QString::fromUtf8("途中で終わっています"))) << text.toStdString();
  EXPECT_GE(copies, 1);
  EXPECT_EQ(placed, QRect(0, 90, 497, 373));
  EXPECT_EQ(title, QString::fromUtf8("cut.jpg — ルミカド Ver.1.12"));
}

// The scaled copy is made once per change of the picture or of the slot's
// size, and again when the program says it wrote pixels (Refresh).
TEST(ShellPictures, TheScaledViewIsMadeOncePerChange) {
  Shell s;
  const TBitmap red = SolidBitmap(400, 300, kRed);
  s.Event([&] {
    s.form.Image1->Picture().Assign(&red);
    s.form.Image1->SetBounds(0, 90, 200, 150);
  });
  auto* view = s.Widget<ImageView>("Image1");
  view->repaint();
  view->repaint();
  EXPECT_EQ(view->CopiesMade(), 1);
  EXPECT_EQ(s.Grab().pixel(100, 160), Rgb(kRed));

  s.Event([&] { s.form.Image1->SetBounds(0, 90, 100, 75); });
  view->repaint();
  EXPECT_EQ(view->CopiesMade(), 2);

  // Pixels written through scan lines, then Refresh: shown at once.
  s.Event([&] {
    TBitmap& b = s.form.Image1->Picture().Bitmap();
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] = kBlue;
    s.form.Image1->Refresh();
  });
  EXPECT_EQ(view->CopiesMade(), 3);
  EXPECT_EQ(s.Grab().pixel(50, 120), Rgb(kBlue));
}

// The part of a grabbed window that a widget covers, in device pixels.
QImage Region(const QImage& shot, const QWidget* widget, qreal ratio) {
  const QRect r = widget->geometry();
  return shot.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
}

// A change of a large picture is shown at once from a draft; the exact
// scaled copy replaces it when the picture rests, and then stays.
TEST(ShellPictures, ALargeChangeShowsADraftFirstThenTheExactCopy) {
  Shell s;
  const TBitmap noise = NoiseBitmap(2400, 1800, 3);
  s.Event([&] {
    s.form.Image1->Picture().Assign(&noise);
    s.form.Image1->SetBounds(0, 90, 200, 150);
  });
  auto* view = s.Widget<ImageView>("Image1");
  const qreal ratio = view->devicePixelRatioF();
  const QSize device = view->size() * ratio;
  view->repaint();
  ASSERT_TRUE(view->ShowsDraft());
  EXPECT_EQ(Region(s.Grab(), view, ratio), DraftForDisplay(noise, device.width(), device.height()));
  // The pause after which the exact copy is made, on a worker.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->ShowsDraft(); }, kPatienceMs));
  const int copies = view->CopiesMade();
  const QImage exact = ScaleForDisplay(noise, device.width(), device.height());
  EXPECT_EQ(Region(s.Grab(), view, ratio), exact);
  EXPECT_EQ(view->CopiesMade(), copies);
}

// Runs `change` when the worker's exact copy is about to be handed to the
// view (a call it posts to the view's thread), so that the copy arrives
// after the change however the threads are scheduled.
class ChangeBeforeDelivery : public QObject {
 public:
  ChangeBeforeDelivery(ImageView* view, std::function<void()> change)
      : view_(view), change_(std::move(change)) {
    view_->installEventFilter(this);
  }
  ~ChangeBeforeDelivery() override { view_->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall && !changed && view_->Refining()) {
      changed = true;
      change_();
    }
    return false;
  }
  bool changed = false;

 private:
  ImageView* view_;
  std::function<void()> change_;
};

// The exact copy is made beside the window: one that arrives after the
// picture has changed is dropped, and the new picture gets its own.
TEST(ShellPictures, AnExactCopyOfAPictureNoLongerShownIsDropped) {
  Shell s;
  const TBitmap first = NoiseBitmap(2400, 1800, 3), second = NoiseBitmap(2400, 1800, 4);
  s.Event([&] {
    s.form.Image1->Picture().Assign(&first);
    s.form.Image1->SetBounds(0, 90, 200, 150);
  });
  auto* view = s.Widget<ImageView>("Image1");
  view->repaint();
  ASSERT_TRUE(view->ShowsDraft());
  bool refining = false;
  ChangeBeforeDelivery change(view, [&] {
    refining = view->Refining();
    s.Event([&] { s.form.Image1->Picture().Assign(&second); });
    view->repaint();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return change.changed; }, kPatienceMs));
  EXPECT_TRUE(refining);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->ShowsDraft(); }, kPatienceMs));
  const qreal ratio = view->devicePixelRatioF();
  const QSize device = view->size() * ratio;
  EXPECT_EQ(Region(s.Grab(), view, ratio),
            ScaleForDisplay(second, device.width(), device.height()));
}

TEST(ShellPictures, TheOverlayLeavesOutWhiteAndShowsWhatIsDrawnOnIt) {
  Shell s;
  const TBitmap red = SolidBitmap(200, 100, kRed);
  s.Event([&] {
    s.form.Image1->Picture().Assign(&red);
    s.form.Image1->SetBounds(0, 90, 200, 100);
    s.form.Image4->SetBounds(0, 90, 200, 100);
    s.form.Image4->Canvas();  // a white bitmap of the slot's size
    s.form.Image4->SetVisible(true);
  });
  EXPECT_EQ(s.Grab().pixel(50, 140), Rgb(kRed));
  s.Event([&] {
    TCanvas& canvas = s.form.Image4->Canvas();
    canvas.Pen.Color = clYellow;
    canvas.MoveTo(0, 50);
    canvas.LineTo(200, 50);
  });
  const QImage shot = s.Grab();
  EXPECT_EQ(shot.pixel(50, 140), qRgb(255, 255, 0));
  EXPECT_EQ(shot.pixel(50, 139), Rgb(kRed));

  // Hidden slots are not drawn.
  s.Event([&] { s.form.Image4->SetVisible(false); });
  EXPECT_EQ(s.Grab().pixel(50, 140), Rgb(kRed));
}

TEST(ShellPictures, APictureLargerThanTheWindowPansUnderTheMouse) {
  Shell s;
  s.Drop({PatternJpeg(1200, 900)});
  s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet4); });
  QTest::mouseClick(s.Widget("SpeedButton14"), Qt::LeftButton);  // 実寸表示
  ASSERT_EQ(s.form.Image1->Width(), 1200);
  auto* view = s.Widget("Image1");
  const QRect before = view->geometry();
  // Press, move with the button held (the view keeps the mouse), release.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(700, 500));
  QMouseEvent move(QEvent::MouseMove, QPointF(730, 520), view->mapToGlobal(QPointF(730, 520)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(730, 520));
  EXPECT_EQ(view->geometry().topLeft(), before.topLeft() + QPoint(30, 20));
  EXPECT_FALSE(s.form.moused);
}

TEST(ShellPictures, ADoubleClickOnTheOverlayIsItsDoubleClickEvent) {
  Shell s;
  int clicks = 0, downs = 0, doubles = 0;
  s.Event([&] {
    s.form.Image4->SetBounds(0, 90, 50, 50);
    s.form.Image4->SetVisible(true);
    s.form.Image4->OnDblClick = [&](void*) { ++clicks; };
    s.form.Image4->OnMouseDown = [&](void*, TMouseButton, TShiftState shift, int32_t, int32_t) {
      ++downs;
      doubles += shift.Double;
    };
  });
  // As the platform delivers it: press, release, double click, release.
  QTest::mouseDClick(s.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 100));
  QTest::mouseRelease(s.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 100));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(doubles, 1);
}

// The direct mean of each box, to check the display scaler against.
QImage ShrinkDirectly(const TBitmap& b, int w, int h) {
  QImage out(w, h, QImage::Format_RGB32);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      const int x0 = tx * b.Width() / w, x1 = (tx + 1) * b.Width() / w;
      const int y0 = ty * b.Height() / h, y1 = (ty + 1) * b.Height() / h;
      int sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          sum[0] += b.Pixel(x, y).R;
          sum[1] += b.Pixel(x, y).G;
          sum[2] += b.Pixel(x, y).B;
        }
      const int n = std::max(1, (x1 - x0) * (y1 - y0));  // a reduction: every box holds a pixel
      out.setPixel(tx, ty, qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n));
    }
  }
  return out;
}

TEST(ShellPictureConversions, ShrinkingAveragesEachBox) {
  std::mt19937 random(7);
  const struct {
    int W, H, w, h;
  } sizes[] = {
      {7, 5, 3, 2}, {100, 37, 10, 9}, {64, 64, 64, 64}, {33, 200, 1, 7}, {640, 480, 577, 373}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const TBitmap b = MakeBitmap(c.W, c.H, [&](int, int) {
      return TTriple{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                     static_cast<uint8_t>(random())};
    });
    EXPECT_EQ(ScaleForDisplay(b, c.w, c.h), ShrinkDirectly(b, c.w, c.h));
  }
  const QImage grown = ScaleForDisplay(SolidBitmap(3, 3, kBlue), 9, 6);
  EXPECT_EQ(grown.size(), QSize(9, 6));
  EXPECT_EQ(grown.pixel(4, 3), Rgb(kBlue));
}

TEST(ShellPictureConversions, TheDraftIsExactForSmallBoxesAndCloseForLarge) {
  const TBitmap noise = NoiseBitmap(300, 200, 5);
  EXPECT_FALSE(DraftDiffers(noise, 150, 100));
  EXPECT_EQ(DraftForDisplay(noise, 150, 100), ScaleForDisplay(noise, 150, 100));
  const TBitmap smooth = MakeBitmap(3000, 2000, [](int x, int y) {
    return TTriple{static_cast<uint8_t>(x / 12), static_cast<uint8_t>(y / 8), 77};
  });
  ASSERT_TRUE(DraftDiffers(smooth, 100, 60));
  const QImage draft = DraftForDisplay(smooth, 100, 60), exact = ScaleForDisplay(smooth, 100, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      ASSERT_NEAR(qBlue(draft.pixel(x, y)), qBlue(exact.pixel(x, y)), 1) << x << "," << y;
      ASSERT_NEAR(qGreen(draft.pixel(x, y)), qGreen(exact.pixel(x, y)), 1) << x << "," << y;
    }
}

// A preview of a picture being made shows what the view will show of it once
// made: its draft where the draft differs, else its exact scaled copy.
TEST(ShellPictureConversions, APreviewShowsThePicturesOwnDraft) {
  for (const QSize size : {QSize(2400, 1800), QSize(300, 200)}) {
    const TBitmap noise = NoiseBitmap(size.width(), size.height(), 7);
    auto inverted = [&noise](int32_t x, int32_t y) {
      const TTriple p = noise.Pixel(x, y);
      return TTriple{static_cast<uint8_t>(255 - p.B), static_cast<uint8_t>(255 - p.G),
                     static_cast<uint8_t>(255 - p.R)};
    };
    const TBitmap made = MakeBitmap(size.width(), size.height(), inverted);
    const TPicturePreview preview{size.width(), size.height(),
                                  [&](int32_t y, const int32_t* xs, int32_t n, TTriple* out) {
                                    for (int32_t i = 0; i < n; ++i) out[i] = inverted(xs[i], y);
                                  }};
    EXPECT_EQ(PreviewForDisplay(preview, 150, 100), DraftForDisplay(made, 150, 100))
        << size.width();
  }
}

// While a slider's thumb is dragged, the view shows the adjusted picture's
// draft and the picture itself stays; let go, the picture is redrawn once.
TEST(ShellPictures, ADraggedThumbIsPreviewedAndTheViewRedrawnWhenLetGo) {
  Shell s;
  const TBitmap noise = NoiseBitmap(2400, 1800, 9);
  s.Event([&] {
    s.form.PageControl1->SetActivePage(s.form.TabSheet4);
    s.form.Image1->Picture().Assign(&noise);
    s.form.Image3->Picture().Assign(&noise);
    s.form.FitToWindow(noise.Width(), noise.Height(), true);
  });
  auto* view = s.Widget<ImageView>("Image1");
  const qreal ratio = view->devicePixelRatioF();
  const QSize device = view->size() * ratio;
  auto* slider = s.Widget<QSlider>("TrackBar2");
  const QRect handle = SliderPart(slider, QStyle::SC_SliderHandle);
  QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
  const QPoint end(slider->width() - 1, handle.center().y());
  QTest::mouseMove(slider, end);
  EXPECT_EQ(s.form.TrackBar2->Position(), 0);
  EXPECT_EQ(s.form.TrackBar2->Thumb(), 16);
  EXPECT_EQ(s.Widget<QLabel>("Label2")->text(), QStringLiteral("コントラスト　16"));
  EXPECT_TRUE(s.form.Image1->Picture().Graphic()->SharesPixelsWith(noise));
  view->repaint();
  EXPECT_TRUE(view->ShowsPreview());
  const TBitmap adjusted = AdjustedCopy(noise, 0, 16);
  EXPECT_EQ(Region(s.Grab(), view, ratio),
            DraftForDisplay(adjusted, device.width(), device.height()));

  QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
  EXPECT_EQ(s.form.TrackBar2->Position(), 16);
  EXPECT_EQ(slider->value(), 16);
  EXPECT_EQ(lumikado::testing::Bytes(*s.form.Image1->Picture().Graphic()),
            lumikado::testing::Bytes(adjusted));
  view->repaint();
  EXPECT_FALSE(view->ShowsPreview());
  EXPECT_EQ(Region(s.Grab(), view, ratio),
            DraftForDisplay(adjusted, device.width(), device.height()));
}

// A cut shows its source's pixels through the source's stride: every way the
// screen reads it gives what a packed copy of the same pixels gives.
TEST(ShellPictureConversions, ACutReadsAsACopyOfItsPixels) {
  const TBitmap noise = NoiseBitmap(300, 200, 6);
  TBitmap cut;
  cut.AssignRect(noise, TRect{17, 9, 250, 170});
  TBitmap packed;
  packed.AllocateUninitialized(cut.Width(), cut.Height());
  for (int y = 0; y < cut.Height(); ++y)
    for (int x = 0; x < cut.Width(); ++x) packed.SetPixel(x, y, noise.Pixel(17 + x, 9 + y));
  ASSERT_NE(cut.Handle()->Stride(), packed.Handle()->Stride());  // a window, not a copy
  EXPECT_EQ(WrapBitmap(cut), WrapBitmap(packed));
  EXPECT_EQ(ScaleForDisplay(cut, 57, 40), ScaleForDisplay(packed, 57, 40));
  EXPECT_EQ(ScaleForDisplay(cut, 400, 300), ScaleForDisplay(packed, 400, 300));
  EXPECT_EQ(DraftForDisplay(cut, 20, 14), DraftForDisplay(packed, 20, 14));
  EXPECT_EQ(CornerForDisplay(cut, QSize(100, 80)), CornerForDisplay(packed, QSize(100, 80)));
}

TEST(ShellPictureConversions, ImagesBecomeOpaqueBgrBitmaps) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(10, 20, 30, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));  // transparent: over white
  const TBitmap b = BitmapFromImage(image);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Pixel(0, 0), (TTriple{30, 20, 10}));
  EXPECT_EQ(b.Pixel(1, 0), (TTriple{255, 255, 255}));
  EXPECT_EQ(WrapBitmap(b).pixel(0, 0), qRgb(10, 20, 30));

  QImage keyed = WhiteKeyed(WrapBitmap(b).convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(keyed.pixel(1, 0)), 0);
}

}  // namespace
}  // namespace lumikado::shell::testing

namespace lumikado::shell::testing {
namespace {

// On a screen of two device pixels a point (run with QT_SCALE_FACTOR=2): the
// fitted view is scaled to device pixels, not to points and then doubled,
// and a frame drawn on the overlay stays where it is in points.
TEST(ShellHiDpi, TheFittedViewIsDrawnAtDevicePixels) {
  Shell s;
  auto* view = s.Widget<ImageView>("Image1");
  if (view->devicePixelRatioF() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  const TBitmap noise = NoiseBitmap(1600, 1200, 9);
  s.Event([&] {
    s.form.Image1->Picture().Assign(&noise);
    s.form.Image1->SetBounds(0, 90, 400, 300);
    s.form.Image4->SetBounds(0, 90, 400, 300);
    s.form.Image4->Canvas();  // a white bitmap of the slot's size
    s.form.Image4->SetVisible(true);
    TCanvas& canvas = s.form.Image4->Canvas();
    canvas.Pen.Color = clYellow;
    canvas.MoveTo(0, 50);
    canvas.LineTo(300, 50);
  });
  const QImage shot = s.Grab();
  ASSERT_EQ(shot.size(), s.window.size() * 2);
  const QImage expected = ScaleForDisplay(noise, 800, 600);
  const QImage shown = Region(shot, view, 2);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      if (y == 100 || y == 101) continue;  // under the frame
      ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
  for (int y : {100, 101}) {
    EXPECT_EQ(shown.pixel(10, y), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(599, y), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(601, y), expected.pixel(601, y));
  }
}

}  // namespace
}  // namespace lumikado::shell::testing
