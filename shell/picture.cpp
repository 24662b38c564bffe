/*
 * Converts between the program's 24-bit bitmaps, whose bytes run blue, green, red, and Qt images
 * for the screen. Shrinking averages the whole box of source pixels behind each target pixel in
 * ShrinkByBoxes, while growing is left to Qt. Drafts average at most kDraftSamples columns and
 * rows of each box through a fetch callback, so a finished bitmap and a preview still being made
 * share one path, and DraftDiffers picks between a draft and exact scaling. Both averaging passes
 * split target rows into strips with ParallelRows, and each row is written by one strip only.
 */
#include "shell/picture.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/strips.h"

namespace lumikado::shell {

namespace {

// Box edges in source pixels of each target pixel along one axis.
std::vector<int> BoxEdges(int source, int target) {
  std::vector<int> edges(static_cast<size_t>(target) + 1);
  // The product is taken in 64 bits so that i * source cannot overflow. For example, source 10 and
  // target 4 give edges 0, 2, 5, 7, 10. The last edge is always source, so the boxes cover every
  // source pixel exactly once.
  for (int i = 0; i <= target; ++i) edges[i] = static_cast<int>(int64_t{i} * source / target);
  return edges;
}

// Target rows in strips over every core. Each strip writes only its own rows,
// so the image is the same whatever the number of threads.
template <typename RowFn>
void ForEachTargetRow(int rows, int64_t bytes_per_row, const RowFn& row_fn) {
  // bytes_per_row is the caller's estimate of how many source bytes one target row reads, and it
  // is passed on to ParallelRows.
  ParallelRows(rows, static_cast<size_t>(bytes_per_row), [&](int32_t first, int32_t end) {
    for (int32_t ty = first; ty < end; ++ty) row_fn(ty);
  });
}

// Each target pixel is the rounded mean of its box of source pixels. Box
// edges fall on whole source pixels; for the screen that is smooth enough and
// it keeps the pass to one read of every source byte. Acc must hold 255 times
// the largest box.
template <typename Acc>
void ShrinkByBoxes(const TBitmap& source, QImage& out) {
  const int W = source.Width(), H = source.Height();
  const int w = out.width(), h = out.height();
  const std::vector<const TTriple*> rows = source.Rows();
  const std::vector<int> xs = BoxEdges(W, w), ys = BoxEdges(H, h);
  uchar* const bits = out.bits();
  const qsizetype line_bytes = out.bytesPerLine();
  // A box is at most H / h + 1 source rows tall, each W * 3 bytes.
  ForEachTargetRow(h, int64_t{W} * 3 * (H / h + 1), [&](int ty) {
    // The accumulator is kept per thread and reused across rows; assign zeroes it for each target
    // row.
    thread_local std::vector<Acc> acc;
    acc.assign(static_cast<size_t>(w) * 3, Acc{0});
    const int y0 = ys[ty], y1 = ys[ty + 1];
    for (int y = y0; y < y1; ++y) {
      // p runs straight through the source row. Each box starts where the one before it ended, so
      // the inner loop leaves p at the next box.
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
    // Rows are addressed by bytesPerLine, which can be more than w * 4.
    auto* line = reinterpret_cast<QRgb*>(bits + line_bytes * ty);
    const Acc box_rows = static_cast<Acc>(y1 - y0);
    const Acc* a = acc.data();
    for (int tx = 0; tx < w; ++tx, a += 3) {
      // n is at least 1, because callers only shrink, so every box holds a pixel. Adding half
      // rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
      const Acc n = box_rows * static_cast<Acc>(xs[tx + 1] - xs[tx]);
      const Acc half = n / 2;
      line[tx] = qRgb(static_cast<int>((a[2] + half) / n), static_cast<int>((a[1] + half) / n),
                      static_cast<int>((a[0] + half) / n));
    }
  });
}

// Up to kDraftSamples positions spread evenly over [from, to): the centres of
// equal parts of it. Returns how many.
int Samples(int from, int to, int* at) {
  // For a box [0, 5) with two samples: 0 + 5 / 4 = 1 and 0 + 15 / 4 = 3. A one-pixel box gives
  // just its own pixel. at must have room for kDraftSamples entries.
  const int n = std::min(to - from, kDraftSamples);
  for (int i = 0; i < n; ++i)
    at[i] = from + static_cast<int>(int64_t{2 * i + 1} * (to - from) / (2 * n));
  return n;
}

}  // namespace

QImage WrapBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // One block of rows: a filled store writes its colour into unwritten rows first.
  const TPixelStore& store = *bitmap.Handle();
  // This shares the store's buffer through a read-only QImage. Format_BGR888 matches TTriple's
  // byte order, and the store's stride becomes the bytes per line.
  return QImage(reinterpret_cast<const uchar*>(store.Data()), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(store.Stride()), QImage::Format_BGR888);
}

QImage ScaleForDisplay(const TBitmap& bitmap, int width, int height) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (bitmap.Empty() || width <= 0 || height <= 0) return QImage();
  // If either axis grows, Qt scales both axes. The result is converted to the same RGB32 format
  // the shrinking path gives.
  if (width > W || height > H) {
    return WrapBitmap(bitmap)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage out(width, height, QImage::Format_RGB32);
  // A failed allocation comes back as a null image.
  if (out.isNull()) return out;
  // Each axis is rounded up to its largest box, for example 4000 x 3000 into 100 x 100 gives 40 *
  // 30 = 1200. 1200 * 255 fits 32 bits, so the wider accumulator is taken only for boxes of about
  // 16.8 million pixels or more.
  const int64_t largest_box = int64_t{(W + width - 1) / width} * ((H + height - 1) / height);
  if (largest_box * 255 <= UINT32_MAX) {
    ShrinkByBoxes<uint32_t>(bitmap, out);
  } else {
    ShrinkByBoxes<uint64_t>(bitmap, out);
  }
  return out;
}

bool DraftDiffers(int source_width, int source_height, int width, int height) {
  if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0) return false;
  // When growing, DraftForDisplay falls back to ScaleForDisplay.
  if (width > source_width || height > source_height) return false;
  // If no box is wider or taller than kDraftSamples, Samples takes every pixel of every box, and
  // the draft equals the exact result. For example, 5 columns into 2 gives boxes up to 3 wide, so
  // the draft differs.
  return (source_width + width - 1) / width > kDraftSamples ||
         (source_height + height - 1) / height > kDraftSamples;
}

bool DraftDiffers(const TBitmap& bitmap, int width, int height) {
  return DraftDiffers(bitmap.Width(), bitmap.Height(), width, height);
}

namespace {

// The draft of a W x H picture whose pixels xs[0 .. n) of row y
// fetch(y, xs, n, out) writes into out.
template <typename FetchFn>
QImage Draft(int W, int H, int width, int height, const FetchFn& fetch) {
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const std::vector<int> xs = BoxEdges(W, width);
  const std::vector<int> ys = BoxEdges(H, height);
  // The sample columns of every target column, one after another, and where
  // each target column's begin.
  std::vector<int32_t> columns;
  // Each target column contributes at most kDraftSamples entries.
  columns.reserve(static_cast<size_t>(width) * kDraftSamples);
  std::vector<int> first(static_cast<size_t>(width) + 1);
  for (int tx = 0; tx < width; ++tx) {
    int at[kDraftSamples];
    const int n = Samples(xs[tx], xs[tx + 1], at);
    first[tx] = static_cast<int>(columns.size());
    columns.insert(columns.end(), at, at + n);
  }
  // The closing entry lets first[tx + 1] bound the last column.
  first[width] = static_cast<int>(columns.size());
  const int32_t count = static_cast<int32_t>(columns.size());
  uchar* const bits = out.bits();
  const qsizetype line_bytes = out.bytesPerLine();
  ForEachTargetRow(height, int64_t{W} * 3 * kDraftSamples, [&](int ty) {
    thread_local std::vector<TTriple> samples;
    thread_local std::vector<unsigned> sums;
    samples.resize(static_cast<size_t>(count));
    // Sums are zeroed for each row. Per sample column they reach at most 255 * kDraftSamples.
    sums.assign(static_cast<size_t>(count) * 3, 0);
    int at_rows[kDraftSamples];
    const int nr = Samples(ys[ty], ys[ty + 1], at_rows);
    for (int j = 0; j < nr; ++j) {
      // One call fetches every sample column of a sampled row at once.
      fetch(at_rows[j], columns.data(), count, samples.data());
      for (int32_t i = 0; i < count; ++i) {
        sums[3 * i] += samples[i].B;
        sums[3 * i + 1] += samples[i].G;
        sums[3 * i + 2] += samples[i].R;
      }
    }
    auto* line = reinterpret_cast<QRgb*>(bits + line_bytes * ty);
    for (int tx = 0; tx < width; ++tx) {
      unsigned b = 0, g = 0, r = 0;
      for (int i = first[tx]; i < first[tx + 1]; ++i) {
        b += sums[3 * i];
        g += sums[3 * i + 1];
        r += sums[3 * i + 2];
      }
      // n counts sampled rows times sampled columns and is at least 1, so the division is defined.
      const unsigned n = static_cast<unsigned>(nr * (first[tx + 1] - first[tx])), half = n / 2;
      line[tx] = qRgb(static_cast<int>((r + half) / n), static_cast<int>((g + half) / n),
                      static_cast<int>((b + half) / n));
    }
  });
  return out;
}

}  // namespace

QImage DraftForDisplay(const TBitmap& bitmap, int width, int height) {
  // Empty bitmaps, sizes that are not positive, growing and small boxes all go to exact scaling,
  // which returns a null image for the invalid cases.
  if (!DraftDiffers(bitmap, width, height)) return ScaleForDisplay(bitmap, width, height);
  const std::vector<const TTriple*> rows = bitmap.Rows();
  return Draft(bitmap.Width(), bitmap.Height(), width, height,
               [&rows](int32_t y, const int32_t* xs, int32_t n, TTriple* out) {
                 const TTriple* row = rows[y];
                 // Only the sample columns of each sampled row are read from the bitmap.
                 for (int32_t i = 0; i < n; ++i) out[i] = row[xs[i]];
               });
}

QImage PreviewForDisplay(const TPicturePreview& preview, int width, int height) {
  const int W = preview.Width, H = preview.Height;
  if (W <= 0 || H <= 0 || width <= 0 || height <= 0 || !preview.Row) return QImage();
  // preview.Row has the fetch signature itself, so the draft reads only the pixels it samples.
  if (DraftDiffers(W, H, width, height)) return Draft(W, H, width, height, preview.Row);
  // Few pixels behind each screen pixel: the whole picture, scaled exactly.
  TBitmap whole;
  whole.AllocateUninitialized(W, H);
  const std::vector<PTripleArray> rows = whole.Rows();
  // The identity column list makes each Row call fill a whole row.
  std::vector<int32_t> all(static_cast<size_t>(W));
  for (int32_t x = 0; x < W; ++x) all[x] = x;
  ParallelRows(H, size_t{3} * static_cast<size_t>(W), [&](int32_t first, int32_t end) {
    // Every row of the uninitialised bitmap is written here, each by exactly one strip.
    for (int32_t y = first; y < end; ++y) preview.Row(y, all.data(), W, rows[y]);
  });
  return ScaleForDisplay(whole, width, height);
}

QImage CornerForDisplay(const TBitmap& bitmap, QSize size) {
  // The corner is clamped to the bitmap, so only pixels inside it are read.
  const int w = std::min(size.width(), bitmap.Width());
  const int h = std::min(size.height(), bitmap.Height());
  if (w <= 0 || h <= 0) return QImage();
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const TTriple* p = bitmap.ScanLine(y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb(p[x].R, p[x].G, p[x].B);
  }
  return out;
}

QImage WhiteKeyed(const QImage& image) {
  // The mask compares only the colour bits. A keyed pixel becomes 0, which is fully transparent in
  // premultiplied form.
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = 0;
  }
  return out;
}

TBitmap BitmapFromImage(const QImage& image) {
  // The size is checked before anything is allocated, and the check can throw.
  CheckPictureSize(image.width(), image.height());
  QImage opaque;
  // Drawing onto a white RGB32 canvas blends any transparency over white. Opaque images are only
  // converted.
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
      // TTriple is filled blue, green, red, matching the bitmap's byte order.
      p[x] = TTriple{static_cast<uint8_t>(qBlue(line[x])), static_cast<uint8_t>(qGreen(line[x])),
                     static_cast<uint8_t>(qRed(line[x]))};
    }
  }
  return bitmap;
}

}  // namespace lumikado::shell
