#include "shell/picture.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumikado::shell {

namespace {

// Each target pixel is the rounded mean of its box of source pixels. Box
// edges fall on whole source pixels; for the screen that is smooth enough and
// it keeps the pass to one read of every source byte. Acc must hold 255 times
// the largest box.
template <typename Acc>
void ShrinkByBoxes(const TBitmap& source, QImage& out) {
  const int W = source.Width(), H = source.Height();
  const int w = out.width(), h = out.height();
  const std::vector<const TTriple*> rows = source.Rows();
  std::vector<int> xs(static_cast<size_t>(w) + 1);
  for (int i = 0; i <= w; ++i) xs[i] = static_cast<int>(int64_t{i} * W / w);
  std::vector<Acc> acc(static_cast<size_t>(w) * 3);
  for (int ty = 0; ty < h; ++ty) {
    const int y0 = static_cast<int>(int64_t{ty} * H / h);
    const int y1 = static_cast<int>(int64_t{ty + 1} * H / h);
    std::fill(acc.begin(), acc.end(), Acc{0});
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rows[y]);
      Acc* a = acc.data();
      for (int tx = 0; tx < w; ++tx, a += 3) {
        Acc b = 0, g = 0, r = 0;
        for (const uint8_t* end = p + (xs[tx + 1] - xs[tx]) * 3; p < end; p += 3) {
          b += p[0];
          g += p[1];
          r += p[2];
        }
        a[0] += b;
        a[1] += g;
        a[2] += r;
      }
    }
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
    const Acc box_rows = static_cast<Acc>(y1 - y0);
    const Acc* a = acc.data();
    for (int tx = 0; tx < w; ++tx, a += 3) {
      const Acc n = box_rows * static_cast<Acc>(xs[tx + 1] - xs[tx]);
      const Acc half = n / 2;
      line[tx] = qRgb(static_cast<int>((a[2] + half) / n), static_cast<int>((a[1] + half) / n),
                      static_cast<int>((a[0] + half) / n));
    }
  }
}

}  // namespace

QImage WrapBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Width()) * 3, QImage::Format_BGR888);
}

QImage ScaleForDisplay(const TBitmap& bitmap, int width, int height) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (bitmap.Empty() || width <= 0 || height <= 0) return QImage();
  if (width > W || height > H) {
    return WrapBitmap(bitmap)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const int64_t largest_box = int64_t{(W + width - 1) / width} * ((H + height - 1) / height);
  if (largest_box * 255 <= UINT32_MAX) {
    ShrinkByBoxes<uint32_t>(bitmap, out);
  } else {
    ShrinkByBoxes<uint64_t>(bitmap, out);
  }
  return out;
}

QImage WhiteKeyed(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = 0;
  }
  return out;
}

TBitmap BitmapFromImage(const QImage& image) {
  CheckPictureSize(image.width(), image.height());
  QImage opaque;
  if (image.hasAlphaChannel()) {
    opaque = QImage(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
  } else {
    opaque = image.convertToFormat(QImage::Format_RGB32);
  }
  TBitmap bitmap;
  bitmap.AllocateUninitialized(opaque.width(), opaque.height());
  const std::vector<PTripleArray> rows = bitmap.Rows();
  for (int y = 0; y < opaque.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    TTriple* p = rows[y];
    for (int x = 0; x < opaque.width(); ++x) {
      p[x] = TTriple{static_cast<uint8_t>(qBlue(line[x])), static_cast<uint8_t>(qGreen(line[x])),
                     static_cast<uint8_t>(qRed(line[x]))};
    }
  }
  return bitmap;
}

}  // namespace lumikado::shell
