#include "platform/bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/blocks.h"
#include "platform/exceptions.h"
#include "platform/strips.h"
#include "platform/texts.h"

namespace lumikado {

namespace {
// Below this a store comes from malloc; above it from mmap with huge pages.
constexpr size_t kMappedThreshold = size_t{1} << 21;
constexpr uintptr_t kPageBytes = 4096;

// The mapping of a large store freed is kept for the next store of the same
// size (platform/blocks.h).
constexpr size_t kMostRecycledBytes = static_cast<size_t>(kMaxPixels) * 3 + kHugePageBytes;

void Recycle(void* data, size_t bytes) {
  if (bytes > kMostRecycledBytes) {
    munmap(data, bytes);
    return;
  }
  KeepBlock(TBlockUser::kPixels, data, bytes);
}

void* MapAnywhere(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

// The message says the limit in words too ("1 億 7895 万"), and so does the
// resize tab's line on the sizes that may be typed.
static_assert(kMaxPixels / 10000 == 17895);

void CheckPictureSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0) {
    throw EInvalidGraphic(
        texts::Format(texts::kBadPictureSize, {std::to_string(width), std::to_string(height)}));
  }
  if (width * height > kMaxPixels) {
    throw EInvalidGraphic(
        texts::Format(texts::kPictureTooLarge,
                      {std::to_string(width), std::to_string(height), std::to_string(kMaxPixels)}));
  }
}

std::shared_ptr<TPixelStore> TPixelStore::Allocate(int32_t width, int32_t height, bool lazy) {
  CheckPictureSize(width, height);
  size_t bytes = static_cast<size_t>(width) * 3 * static_cast<size_t>(height);
  if (bytes == 0)
    return std::shared_ptr<TPixelStore>(new TPixelStore(width, height, nullptr, false));
  uint8_t* data = nullptr;
  bool mapped = false;
  size_t length = bytes;  // of the mapping
  if (bytes >= kMappedThreshold) {
    // A filled store is written in scattered rows: whole huge pages would
    // fault in far more than is written, and a recycled mapping is resident.
    length = lazy ? bytes : HugePageLength(bytes);
    size_t kept_length = 0;
    void* p = lazy ? nullptr : TakeKeptBlock(TBlockUser::kPixels, length, length, &kept_length);
    if (!p) {
      p = lazy ? MapAnywhere(length) : MapHugePages(length);
      if (lazy) madvise(p, length, MADV_NOHUGEPAGE);
    }
    data = static_cast<uint8_t*>(p);
    mapped = true;
  } else {
    data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!data) throw std::bad_alloc();
  }
  auto store = std::shared_ptr<TPixelStore>(new TPixelStore(width, height, data, mapped));
  store->recyclable_ = !lazy;
  store->capacity_ = length;
  return store;
}

std::shared_ptr<TPixelStore> TPixelStore::Create(int32_t width, int32_t height) {
  return Allocate(width, height, false);
}

std::shared_ptr<TPixelStore> TPixelStore::CreateFilled(int32_t width, int32_t height,
                                                       TTriple fill) {
  auto store = Allocate(width, height, true);
  store->fill_ = fill;
  if (store->Bytes() == 0) return store;
  store->fill_row_.resize(store->Stride());
  for (size_t i = 0; i < store->fill_row_.size(); i += 3) {
    store->fill_row_[i] = fill.B;
    store->fill_row_[i + 1] = fill.G;
    store->fill_row_[i + 2] = fill.R;
  }
  store->written_.assign(static_cast<size_t>(height), 0);
  return store;
}

std::shared_ptr<TPixelStore> TPixelStore::Window(const std::shared_ptr<TPixelStore>& source,
                                                 const TRect& r) {
  if (!source || source->Lazy() || r.Left < 0 || r.Top < 0 || r.Right > source->Width() ||
      r.Bottom > source->Height() || r.Width() <= 0 || r.Height() <= 0)
    return nullptr;
  uint8_t* first = source->data_ + source->Stride() * static_cast<size_t>(r.Top) +
                   static_cast<size_t>(r.Left) * 3;
  auto window = std::shared_ptr<TPixelStore>(new TPixelStore(r.Width(), r.Height(), first, false));
  window->stride_ = source->Stride();
  window->capacity_ = 0;
  window->recyclable_ = false;
  // A window of a window shows the first store's pixels.
  window->owner_ = source->owner_ ? source->owner_ : source;
  return window;
}

TPixelStore::~TPixelStore() {
  if (!data_ || owner_) return;
  if (mapped_ && recyclable_) {
    Recycle(data_, capacity_);
  } else if (mapped_) {
    munmap(data_, capacity_);
  } else {
    std::free(data_);
  }
}

const uint8_t* TPixelStore::LazyRow(int32_t y) const {
  const size_t have = written_[static_cast<size_t>(y)];
  if (have == 0) return fill_row_.data();
  if (have < Stride()) WriteRowStart(y, Stride());
  return data_ + Stride() * static_cast<size_t>(y);
}

void TPixelStore::WriteRowStart(int32_t y, size_t bytes) const {
  const size_t stride = Stride();
  size_t& have = written_[static_cast<size_t>(y)];
  if (have >= bytes) return;
  uint8_t* row = data_ + stride * static_cast<size_t>(y);
  // The page that the last byte falls in is touched anyway: fill it to its end.
  const uintptr_t end_address = reinterpret_cast<uintptr_t>(row) + bytes;
  const uintptr_t page_end = (end_address + kPageBytes - 1) & ~uintptr_t{kPageBytes - 1};
  const size_t end =
      std::min(stride, static_cast<size_t>(page_end - reinterpret_cast<uintptr_t>(row)));
  std::memcpy(row + have, fill_row_.data() + have, end - have);
  have = end;
  if (end == stride && ++whole_rows_ == height_) {
    written_.clear();  // every row is whole: an ordinary store from now on
    written_.shrink_to_fit();
  }
}

void TPixelStore::WriteAllRows() const {
  for (int32_t y = 0; Lazy() && y < height_; ++y) WriteRowStart(y, Stride());
}

void TPixelStore::RefillRows(int32_t first, int32_t last) {
  if (!Lazy()) return;
  first = std::max(first, 0);
  last = std::min(last, height_);
  if (first >= last) return;
  for (int32_t y = first; y < last; ++y) {
    size_t& have = written_[static_cast<size_t>(y)];
    if (have == Stride()) --whole_rows_;
    have = 0;
  }
  // Pages that lie wholly inside these rows go back to the system.
  if (mapped_) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(data_ + Stride() * first);
    const uintptr_t to = reinterpret_cast<uintptr_t>(data_ + Stride() * last);
    const uintptr_t a = (from + kPageBytes - 1) & ~uintptr_t{kPageBytes - 1};
    const uintptr_t b = to & ~uintptr_t{kPageBytes - 1};
    if (a < b) madvise(data_ + (a - reinterpret_cast<uintptr_t>(data_)), b - a, MADV_DONTNEED);
  }
}

size_t TPixelStore::WrittenBytes() const {
  if (!Lazy()) return Bytes();
  size_t sum = 0;
  for (size_t n : written_) sum += n;
  return sum;
}

void TPixelStore::ShrinkInPlace(int32_t w, int32_t h) {
  const size_t old_stride = Stride();
  const size_t stride = static_cast<size_t>(w) * 3;
  if (Lazy()) {
    // Only written bytes move; unwritten ones read as the fill colour anyway.
    whole_rows_ = 0;
    for (int32_t y = 0; y < h; ++y) {
      size_t& have = written_[static_cast<size_t>(y)];
      have = std::min(have, stride);
      if (y > 0 && have) std::memmove(data_ + stride * y, data_ + old_stride * y, have);
      if (have == stride) ++whole_rows_;
    }
    written_.resize(static_cast<size_t>(h));
    fill_row_.resize(stride);
  } else {
    for (int32_t y = 1; y < h; ++y)
      std::memmove(data_ + stride * y, data_ + old_stride * y, stride);
  }
  width_ = w;
  height_ = h;
  stride_ = stride;
  if (Lazy() && whole_rows_ == h) written_.clear();
  // Give the tail back; a shrinking mremap never moves the mapping.
  if (mapped_ && mremap(data_, capacity_, Bytes(), 0) != MAP_FAILED) capacity_ = Bytes();
}

// ---- TBitmap ----

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t width, int32_t height) { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other) : store_(other.store_) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other && store_ != other.store_) {
    store_ = other.store_;
    Changed();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t w, int32_t h) {
  if (w == Width() && h == Height()) return;
  // Shrinking pixels this bitmap owns alone needs no new store: a fresh one
  // costs a page fault per page on first touch.
  if (OwnsPixelsAlone() && store_->Bytes() > 0 && w > 0 && h > 0 && w <= Width() && h <= Height()) {
    store_->ShrinkInPlace(w, h);
    Changed();
    return;
  }
  const TTriple fill = ColorToTriple(canvas_ ? canvas_->Brush.Color : clWhite);
  const int32_t keepW = std::min(w, Width());
  const int32_t keepH = std::min(h, Height());
  if (store_ && store_->Lazy()) {
    // A filled store stays one: only the written starts of rows are copied.
    const TPixelStore& old = *store_;
    auto fresh = TPixelStore::CreateFilled(w, h, fill);
    const size_t keep = static_cast<size_t>(keepW) * 3;
    for (int32_t y = 0; y < keepH && keep > 0; ++y) {
      const size_t have = std::min(old.written_[static_cast<size_t>(y)], keep);
      const uint8_t* from = old.data_ + old.Stride() * static_cast<size_t>(y);
      if (old.Fill() == fill) {
        if (!have) continue;
        std::memcpy(fresh->WritableRowStart(y, static_cast<int32_t>((have + 2) / 3)), from, have);
      } else {
        uint8_t* to = fresh->WritableRow(y);
        std::memcpy(to, from, have);
        std::memcpy(to + have, old.fill_row_.data() + have, keep - have);
      }
    }
    store_ = std::move(fresh);
    Changed();
    return;
  }
  auto fresh = TPixelStore::Create(w, h);
  for (int32_t y = 0; y < h; ++y) {
    TTriple* dst = reinterpret_cast<TTriple*>(fresh->Data() + fresh->Stride() * y);
    int32_t from = 0;
    if (y < keepH && keepW > 0) {
      std::memcpy(dst, store_->Data() + store_->Stride() * y, static_cast<size_t>(keepW) * 3);
      from = keepW;
    }
    std::fill(dst + from, dst + w, fill);
  }
  store_ = std::move(fresh);
  Changed();
}

void TBitmap::AllocateUninitialized(int32_t w, int32_t h) {
  store_ = TPixelStore::Create(w, h);
  Changed();
}

void TBitmap::AllocateFilled(int32_t w, int32_t h, TColor colour) {
  store_ = TPixelStore::CreateFilled(w, h, ColorToTriple(colour));
  Changed();
}

void TBitmap::AssignRect(const TBitmap& source, const TRect& r) {
  if (auto window = TPixelStore::Window(source.store_, r)) {
    store_ = std::move(window);
    Changed();
    return;
  }
  // A filled store is copied, row by row.
  AllocateUninitialized(r.Width(), r.Height());
  Canvas().CopyFrom(Canvas().ClipRect(), source, r);
}

void TBitmap::Unshare() {
  if (!store_ || OwnsPixelsAlone()) return;
  const TPixelStore& old = *store_;
  if (old.Lazy()) {
    auto fresh = TPixelStore::CreateFilled(old.Width(), old.Height(), old.Fill());
    for (int32_t y = 0; y < old.Height(); ++y) {
      const size_t have = old.written_[static_cast<size_t>(y)];
      if (!have) continue;
      std::memcpy(fresh->WritableRowStart(y, static_cast<int32_t>((have + 2) / 3)),
                  old.data_ + old.Stride() * static_cast<size_t>(y), have);
    }
    store_ = std::move(fresh);
    return;
  }
  auto fresh = TPixelStore::Create(old.Width(), old.Height());
  if (old.Bytes() == 0) {
    store_ = std::move(fresh);
    return;
  }
  const size_t row = static_cast<size_t>(old.Width()) * 3;
  if (old.Stride() == row) {
    std::memcpy(fresh->Data(), old.Data(), old.Bytes());
  } else {
    ParallelRows(old.Height(), 2 * row, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) std::memcpy(fresh->WritableRow(y), old.Row(y), row);
    });
  }
  store_ = std::move(fresh);
}

PTripleArray TBitmap::ScanLine(int32_t y) {
  Unshare();
  return reinterpret_cast<PTripleArray>(store_->WritableRow(y));
}

const TTriple* TBitmap::ScanLine(int32_t y) const {
  return reinterpret_cast<const TTriple*>(store_->Row(y));
}

TTriple* TBitmap::RowStart(int32_t y, int32_t count) {
  Unshare();
  return reinterpret_cast<TTriple*>(store_->WritableRowStart(y, count));
}

std::vector<PTripleArray> TBitmap::Rows() {
  Unshare();
  std::vector<PTripleArray> rows(static_cast<size_t>(Height()));
  if (rows.empty()) return rows;
  uint8_t* data = store_->Data();
  for (int32_t y = 0; y < Height(); ++y)
    rows[y] = reinterpret_cast<PTripleArray>(data + store_->Stride() * y);
  return rows;
}

std::vector<const TTriple*> TBitmap::Rows() const {
  std::vector<const TTriple*> rows(static_cast<size_t>(Height()));
  for (int32_t y = 0; y < Height(); ++y) rows[y] = reinterpret_cast<const TTriple*>(store_->Row(y));
  return rows;
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
  return *canvas_;
}

void TBitmap::SetHandle(HBITMAP store) {
  store_ = std::move(store);
  Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP out = std::move(store_);
  store_.reset();
  Changed();
  return out;
}

// ---- TCanvas ----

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
