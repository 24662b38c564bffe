// The photo on screen in its true colours: a tagged photo is drawn through
// its colour profile converted to sRGB, an untagged one as it is; the slots
// keep the photo's own pixels, and a copy hands the profile on.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QClipboard>
#include <QColorSpace>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <string>
#include <vector>

#include "tests/shell/support.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

using lumikado::testing::AdobeRgbProfile;

// The colour Little CMS makes of an Adobe RGB one on an sRGB screen.
TTriple ToSrgb(const std::vector<uint8_t>& icc, TTriple c) {
  cmsHPROFILE from = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHPROFILE to = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  TTriple out{};
  cmsDoTransform(t, &c, &out, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(to);
  cmsCloseProfile(from);
  return out;
}

// Blocks of saturated and plain colours (blue, green, red), each of whole
// JPEG blocks, so that each stays flat through the codec and the scaling; in
// all larger than the view, so that fitting shrinks it.
constexpr TTriple kPatches[] = {{0, 200, 40},   {30, 40, 220},   {200, 60, 20}, {128, 128, 128},
                                {40, 220, 250}, {240, 240, 240}, {90, 20, 150}, {10, 10, 10}};
constexpr int kPatch = 192;

TBitmap Patches() {
  return lumikado::testing::MakeBitmap(
      kPatch * 4, kPatch * 2, [](int x, int y) { return kPatches[(y / kPatch) * 4 + x / kPatch]; });
}

void ExpectNear(QRgb drawn, TTriple expected, int levels) {
  EXPECT_NEAR(qRed(drawn), expected.R, levels);
  EXPECT_NEAR(qGreen(drawn), expected.G, levels);
  EXPECT_NEAR(qBlue(drawn), expected.B, levels);
}

TEST(ShellColours, ATaggedPhotoIsDrawnAsLittleCmsConvertsItAnUntaggedOneAsItIs) {
  const std::vector<uint8_t> adobe = AdobeRgbProfile();
  const std::string dir = lumikado::testing::TempDir();
  for (const bool tagged : {true, false}) {
    // Fitted (shrunk into the view) and at actual size (drawn part by part).
    for (const bool actual_size : {false, true}) {
      SCOPED_TRACE(std::string(tagged ? "Adobe RGB" : "untagged") +
                   (actual_size ? ", actual size" : ", fitted"));
      const std::string path = dir + (tagged ? "/adobe.jpg" : "/plain.jpg");
      lumikado::testing::WriteJpeg(path, Patches(), 98, {},
                                   tagged ? adobe : std::vector<uint8_t>{});
      Shell s;
      s.Drop({path});
      ASSERT_TRUE(s.form.PictureShown());
      if (actual_size) {
        s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet4); });
        QTest::mouseClick(s.Widget("SpeedButton14"), Qt::LeftButton);  // 実寸表示
      }
      QWidget* view = s.Widget("Image1");
      const TBitmap& photo = *s.form.Image1->Picture().Graphic();
      ASSERT_EQ(view->width() == photo.Width(), actual_size);
      const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int x = (i % 4) * kPatch + kPatch / 2, y = (i / 4) * kPatch + kPatch / 2;
        // The slot keeps the photo's own pixels; only the screen converts.
        const TTriple own = photo.Pixel(x, y);
        ExpectNear(qRgb(own.R, own.G, own.B), kPatches[i], 3);
        const QPoint at(x * drawn.width() / photo.Width(), y * drawn.height() / photo.Height());
        ExpectNear(drawn.pixel(at), tagged ? ToSrgb(adobe, own) : own, tagged ? 2 : 0);
      }
    }
  }
}

TEST(ShellColours, ACopyHandsTheProfileOnInThePng) {
  const std::vector<uint8_t> adobe = AdobeRgbProfile();
  const std::string path = lumikado::testing::TempDir() + "/adobe.jpg";
  lumikado::testing::WriteJpeg(path, Patches(), 95, {}, adobe);
  Shell s;
  s.Drop({path});
  QTest::keyClick(s.window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasFormat("image/png"));
  const QByteArray png = data->data("image/png");
  ASSERT_TRUE(png.contains("iCCP"));
  const QImage read = QImage::fromData(png, "PNG");
  ASSERT_FALSE(read.isNull());
  const QColorSpace expected = QColorSpace::fromIccProfile(QByteArray(
      reinterpret_cast<const char*>(adobe.data()), static_cast<qsizetype>(adobe.size())));
  ASSERT_TRUE(expected.isValid());
  EXPECT_EQ(read.colorSpace(), expected);
  // The pixels are the photo's own, not the screen's.
  EXPECT_EQ(read.pixel(kPatch / 2, kPatch / 2),
            read.convertToFormat(QImage::Format_RGB32).pixel(kPatch / 2, kPatch / 2));
  const TTriple own = s.form.Image1->Picture().Graphic()->Pixel(kPatch / 2, kPatch / 2);
  EXPECT_EQ(read.pixel(kPatch / 2, kPatch / 2), qRgb(own.R, own.G, own.B));
}

}  // namespace
}  // namespace lumikado::shell::testing
