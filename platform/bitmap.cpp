// The bitmap: a picture's size and its share of a pixel store, copied
// before it is written when another bitmap shares it.
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/strips.h"

namespace lumikado {

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t width, int32_t height) { SetSize(width, height); }

// Only the store is shared: the copy starts with no canvas and no OnChange listener of its own.
TBitmap::TBitmap(const TBitmap& other) : store_(other.store_) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  // Assigning a bitmap that already shares this store raises no OnChange; this bitmap's canvas and
  // listener stay either way.
  if (this != &other && store_ != other.store_) {
    store_ = other.store_;
    Changed();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t w, int32_t h) {
  // The same size keeps the store as it is, shared or not, and raises no OnChange.
  if (w == Width() && h == Height()) return;
  // Shrinking pixels this bitmap owns alone needs no new store: a fresh one
  // costs a page fault per page on first touch.
  if (OwnsPixelsAlone() && store_->Bytes() > 0 && w > 0 && h > 0 && w <= Width() && h <= Height()) {
    store_->ShrinkInPlace(w, h);
    Changed();
    return;
  }
  // Every pixel outside the kept top-left part takes this colour; a bitmap that never made a
  // canvas uses white.
  const TTriple fill = ColorToTriple(canvas_ ? canvas_->Brush.Color : clWhite);
  const int32_t keepW = std::min(w, Width());
  const int32_t keepH = std::min(h, Height());
  if (store_ && store_->Lazy()) {
    // A filled store stays one: only the written starts of rows are copied.
    const TPixelStore& old = *store_;
    auto fresh = TPixelStore::CreateFilled(w, h, fill);
    const size_t keep = static_cast<size_t>(keepW) * 3;
    for (int32_t y = 0; y < keepH && keep > 0; ++y) {
      // The bytes of row y that were written, capped at the kept width: 60 written bytes with 10
      // pixels kept (30 bytes) copy 30.
      const size_t have = std::min(old.written_[static_cast<size_t>(y)], keep);
      const uint8_t* from = old.data_ + old.Stride() * static_cast<size_t>(y);
      if (old.Fill() == fill) {
        if (!have) continue;
        // With the same fill the unwritten rest already reads right; (have + 2) / 3 rounds bytes
        // up to pixels, so 7 bytes mark 3 pixels.
        std::memcpy(fresh->WritableRowStart(y, static_cast<int32_t>((have + 2) / 3)), from, have);
      } else {
        // A different fill: the kept bytes beyond `have` are copied from the old fill row, so they
        // keep the old colour instead of the new one.
        uint8_t* to = fresh->WritableRow(y);
        std::memcpy(to, from, have);
        std::memcpy(to + have, old.fill_row_.data() + have, keep - have);
      }
    }
    store_ = std::move(fresh);
    Changed();
    return;
  }
  // A null store gives keepW and keepH 0, so the old store is never read and every pixel is
  // filled.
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
  // Replaces the store even at the same size; TurnQuarter then writes every pixel.
  store_ = TPixelStore::Create(w, h);
  Changed();
}

void TBitmap::AllocateFilled(int32_t w, int32_t h, TColor colour) {
  store_ = TPixelStore::CreateFilled(w, h, ColorToTriple(colour));
  Changed();
}

void TBitmap::AssignRect(const TBitmap& source, const TRect& r) {
  // Null for a filled store; then the pixels are really copied, through a canvas made here if
  // there was none.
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
  // No copy for a null store or one owned alone; Unshare raises no OnChange, as size and pixels
  // stay.
  if (!store_ || OwnsPixelsAlone()) return;
  const TPixelStore& old = *store_;
  // Only the written starts of rows are copied, so the fresh store stays filled and small.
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
  // A store with no area has nothing to copy.
  if (old.Bytes() == 0) {
    store_ = std::move(fresh);
    return;
  }
  const size_t row = static_cast<size_t>(old.Width()) * 3;
  // Packed rows copy in one block; a window's rows lie further apart and are copied row by row in
  // parallel strips.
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
  // One unshare for all rows: a copy made after this shares the store these pointers write into.
  Unshare();
  std::vector<PTripleArray> rows(static_cast<size_t>(Height()));
  // With no rows the store may be null, so Data is not asked.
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
  // Made on first use and owned by the bitmap; its brush colour fills what SetSize adds.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
  return *canvas_;
}

void TBitmap::SetHandle(HBITMAP store) {
  // The store is taken as it is, even when shared; the first write through a scan line copies it.
  store_ = std::move(store);
  Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP out = std::move(store_);
  store_.reset();
  // Width and Height now read 0 from the null store.
  Changed();
  return out;
}

}  // namespace lumikado
