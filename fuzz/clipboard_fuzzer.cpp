// The clipboard's image input: Qt hands over an image in whatever format the
// other program offered, and BitmapFromImage turns it into a 24-bit bitmap.
// The input bytes choose the format, the size, the colour table and the
// pixels. The bitmap must have the image's size; an opaque pixel keeps its
// colour and a fully transparent one becomes white.
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "shell/picture.h"

namespace {

int Distance(QRgb a, const lumikado::TTriple& b) {
  return std::max({std::abs(qRed(a) - b.R), std::abs(qGreen(a) - b.G), std::abs(qBlue(a) - b.B)});
}

[[noreturn]] void Fail(const QImage& image, int x, int y, QRgb want, const lumikado::TTriple& got) {
  std::fprintf(stderr, "format %d, %d x %d: pixel (%d, %d) is %02x%02x%02x, expected %08x\n",
               static_cast<int>(image.format()), image.width(), image.height(), x, y, got.R, got.G,
               got.B, want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const int formats = QImage::NImageFormats - 1;  // every format but Format_Invalid
  const auto format = static_cast<QImage::Format>(1 + next() % formats);
  const int w = next() % 65, h = next() % 65;
  QImage image(w, h, format);
  if (image.isNull()) return 0;
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
      format == QImage::Format_MonoLSB) {
    // A full table: every index the pixels can hold has a colour.
    QList<QRgb> table(format == QImage::Format_Indexed8 ? 256 : 2);
    for (QRgb& c : table) c = qRgba(next(), next(), next(), next());
    image.setColorTable(table);
  }
  // Premultiplied pixels with more colour than alpha, and floating-point ones
  // outside 0..1 or not numbers at all, never come out of an image reader;
  // such pictures are made from 16-bit straight alpha instead.
  const QPixelFormat pf = image.pixelFormat();
  const bool derived = pf.premultiplied() == QPixelFormat::Premultiplied ||
                       pf.typeInterpretation() == QPixelFormat::FloatingPoint;
  if (derived) image = QImage(w, h, QImage::Format_RGBA64);
  for (int y = 0; y < h; ++y) {
    uchar* line = image.scanLine(y);
    for (qsizetype i = 0; i < image.bytesPerLine(); ++i) line[i] = next();
  }
  if (derived) image = image.convertToFormat(format);
  lumikado::TBitmap bitmap;
  try {
    bitmap = lumikado::shell::BitmapFromImage(image);
  } catch (const lumikado::Exception&) {
    return 0;
  }
  if (bitmap.Width() != w || bitmap.Height() != h) {
    std::fprintf(stderr, "format %d: %d x %d became %d x %d\n", static_cast<int>(format), w, h,
                 bitmap.Width(), bitmap.Height());
    std::abort();
  }
  // Qt's own conversions of half and single floats disagree with each other
  // (pixel() and drawing give different colours for one pixel), so only the
  // size is checked for them.
  if (pf.typeInterpretation() == QPixelFormat::FloatingPoint) return 0;
  // Formats with more than 8 bits a channel round on the way to 8 bits in more
  // than one place.
  const bool deep = pf.redSize() > 8 || pf.alphaSize() > 8;
  const int slack = deep ? 1 : 0;
  for (int y = 0; y < h; ++y) {
    const lumikado::TTriple* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      QRgb want = image.pixel(x, y);
      // The padding byte of an RGBX format is not alpha, though pixel() may say so.
      if (!image.hasAlphaChannel()) want |= 0xFF000000u;
      if (qAlpha(want) == 255 && Distance(want, row[x]) > slack) Fail(image, x, y, want, row[x]);
      // A 16-bit alpha that rounds to 0 need not be 0; Qt blends what it has.
      if (!deep && qAlpha(want) == 0 && Distance(qRgb(255, 255, 255), row[x]) > 0)
        Fail(image, x, y, qRgb(255, 255, 255), row[x]);
    }
  }
  return 0;
}
