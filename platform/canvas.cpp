// The canvas a bitmap draws with: fills, outlines clipped to the bitmap,
// and copies between bitmaps.
#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/strips.h"

namespace lumikado {

TRect TCanvas::ClipRect() const { return TRect{0, 0, owner_->Width(), owner_->Height()}; }

void TCanvas::FillRect(const TRect& r) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  int32_t rr = std::min(r.Right, owner_->Width()), b = std::min(r.Bottom, owner_->Height());
  if (l >= rr || t >= b) return;
  TTriple c = ColorToTriple(Brush.Color);
  if (l == 0 && t == 0 && rr == owner_->Width() && b == owner_->Height()) {
    // The whole bitmap in one colour: a fresh filled store, written nowhere.
    owner_->store_ = TPixelStore::CreateFilled(rr, b, c);
    owner_->Changed();
    return;
  }
  const HBITMAP& store = owner_->store_;
  if (l == 0 && rr == owner_->Width() && store->Lazy() && store->Fill() == c &&
      store.use_count() == 1) {
    store->RefillRows(t, b);
    owner_->Changed();
    return;
  }
  for (int32_t y = t; y < b; ++y) {
    TTriple* row = owner_->RowStart(y, rr);
    if (c.B == c.G && c.G == c.R) {
      std::memset(row + l, c.B, static_cast<size_t>(rr - l) * 3);
    } else {
      std::fill(row + l, row + rr, c);
    }
  }
  owner_->Changed();
}

void TCanvas::PlotPen(int32_t x, int32_t y, TTriple colour) {
  int w = std::max(Pen.Width, 1);
  int32_t x0 = x - w / 2, y0 = y - w / 2;
  for (int32_t py = y0; py < y0 + w; ++py) {
    if (py < 0 || py >= owner_->Height()) continue;
    for (int32_t px = x0; px < x0 + w; ++px) {
      if (px < 0 || px >= owner_->Width()) continue;
      owner_->RowStart(py, px + 1)[px] = colour;
    }
  }
}

// From a towards b, b itself left out. Horizontal and vertical lines (all
// the program draws but one short mark) are clipped before they are walked.
void TCanvas::Segment(TPoint a, TPoint b) {
  TTriple colour = ColorToTriple(Pen.Color);
  const int64_t margin = Pen.Width;  // a wide pen reaches past the line
  if (a.Y == b.Y && a.X != b.X) {
    int64_t step = a.X < b.X ? 1 : -1;
    int64_t from = a.X, to = static_cast<int64_t>(b.X) - step;  // inclusive
    int64_t lo = std::max<int64_t>(std::min(from, to), -margin);
    int64_t hi = std::min<int64_t>(std::max(from, to), owner_->Width() + margin);
    for (int64_t x = lo; x <= hi; ++x) PlotPen(static_cast<int32_t>(x), a.Y, colour);
    return;
  }
  if (a.X == b.X && a.Y != b.Y) {
    int64_t step = a.Y < b.Y ? 1 : -1;
    int64_t from = a.Y, to = static_cast<int64_t>(b.Y) - step;
    int64_t lo = std::max<int64_t>(std::min(from, to), -margin);
    int64_t hi = std::min<int64_t>(std::max(from, to), owner_->Height() + margin);
    for (int64_t y = lo; y <= hi; ++y) PlotPen(a.X, static_cast<int32_t>(y), colour);
    return;
  }
  int64_t x = a.X, y = a.Y;
  int64_t dx = std::llabs(static_cast<int64_t>(b.X) - a.X);
  int64_t dy = -std::llabs(static_cast<int64_t>(b.Y) - a.Y);
  int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  int64_t err = dx + dy;
  while (!(x == b.X && y == b.Y)) {
    PlotPen(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void TCanvas::Polyline(std::initializer_list<TPoint> points) {
  Polyline(std::vector<TPoint>(points));
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  for (size_t i = 0; i + 1 < points.size(); ++i) Segment(points[i], points[i + 1]);
  owner_->Changed();
}

void TCanvas::MoveTo(int32_t x, int32_t y) { pen_pos_ = TPoint{x, y}; }

void TCanvas::LineTo(int32_t x, int32_t y) {
  Segment(pen_pos_, TPoint{x, y});
  pen_pos_ = TPoint{x, y};
  owner_->Changed();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& src) {
  CopyFrom(dest, *source.owner_, src);
}

void TCanvas::CopyFrom(const TRect& dest, const TBitmap& from, const TRect& src) {
  int32_t w = std::min(dest.Width(), src.Width());
  int32_t h = std::min(dest.Height(), src.Height());
  if ((owner_->store_ && owner_->store_->Lazy()) || (from.store_ && from.store_->Lazy())) {
    // A filled store (the overlay) has no single block of rows: row by row,
    // writing only the start of each destination row that the copy reaches.
    for (int32_t j = 0; j < h; ++j) {
      int32_t sy = src.Top + j, dy = dest.Top + j;
      if (sy < 0 || sy >= from.Height() || dy < 0 || dy >= owner_->Height()) continue;
      int32_t i0 = std::max({0, -src.Left, -dest.Left});
      int32_t i1 = std::min({w, from.Width() - src.Left, owner_->Width() - dest.Left});
      if (i0 >= i1) continue;
      const TTriple* s = from.ScanLine(sy);
      TTriple* d = owner_->RowStart(dy, dest.Left + i1);
      std::memmove(d + dest.Left + i0, s + src.Left + i0, static_cast<size_t>(i1 - i0) * 3);
    }
    owner_->Changed();
    return;
  }
  const int32_t i0 = std::max({0, -src.Left, -dest.Left});
  const int32_t i1 = std::min({w, from.Width() - src.Left, owner_->Width() - dest.Left});
  const int32_t j0 = std::max({0, -src.Top, -dest.Top});
  const int32_t j1 = std::min({h, from.Height() - src.Top, owner_->Height() - dest.Top});
  if (i0 < i1 && j0 < j1) {
    // Writing a row first gives this bitmap pixels of its own.
    uint8_t* to = reinterpret_cast<uint8_t*>(owner_->ScanLine(0));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(from.ScanLine(0));
    const size_t to_stride = owner_->Handle()->Stride(), in_stride = from.Handle()->Stride();
    const size_t bytes = static_cast<size_t>(i1 - i0) * 3;
    auto copy = [&](int32_t first, int32_t end) {
      for (int32_t j = first; j < end; ++j)
        std::memmove(to + (dest.Top + j) * to_stride + (dest.Left + i0) * size_t{3},
                     in + (src.Top + j) * in_stride + (src.Left + i0) * size_t{3}, bytes);
    };
    if (to == in) {
      copy(j0, j1);  // within one picture: the rows in order, as they overlap
    } else {
      // Rows of different pictures: in strips, on every core.
      ParallelRows(j1 - j0, 2 * bytes,
                   [&](int32_t first, int32_t end) { copy(j0 + first, j0 + end); });
    }
  }
  owner_->Changed();
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& graphic) {
  // Drawing a whole bitmap of the same size over this one shares its pixels.
  if (x == 0 && y == 0 && graphic.Width() == owner_->Width() &&
      graphic.Height() == owner_->Height()) {
    if (!graphic.SharesPixelsWith(*owner_)) owner_->SetHandle(graphic.Handle());
    return;
  }
  CopyFrom(TRect{x, y, x + graphic.Width(), y + graphic.Height()}, graphic,
           TRect{0, 0, graphic.Width(), graphic.Height()});
}

}  // namespace lumikado
