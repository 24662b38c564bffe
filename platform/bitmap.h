// 24-bit bitmaps with copy-on-write pixel stores, and the canvas that draws on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace lumikado {

// The largest picture the program holds: every size derived from it
// (bytes, 12-byte-per-pixel intermediate buffers) still fits a signed 32-bit
// count, and it admits the largest camera photos (about 150 megapixels).
constexpr int64_t kMaxPixels = 178956970;

// One block of pixels, rows top to bottom, 3 bytes a pixel, Stride() bytes
// from one row to the next: no padding, except in a window store. Large
// stores ask the kernel for transparent huge pages, which makes the first
// touch of a fresh 72 MB store about 25 times cheaper.
//
// A window store shows a rectangle of another store's pixels without copying
// them, and keeps that store alive: a cut of the picture costs no memory
// while the picture it was cut from is kept anyway (the undo snapshot, the
// loaded copy). Its rows are the other store's stride apart. It is never
// written: a bitmap holding one copies the pixels before it writes.
//
// A store made by CreateFilled holds one colour without writing it: a row
// reads as that colour until something writes it, and only written rows (or
// the written start of a row) take memory. The crop overlay is such a store,
// a picture-sized white sheet of which only a view-sized corner is drawn on.
class TPixelStore {
 public:
  // Throws EInvalidGraphic for negative sizes or more than kMaxPixels pixels.
  static std::shared_ptr<TPixelStore> Create(int32_t width, int32_t height);
  static std::shared_ptr<TPixelStore> CreateFilled(int32_t width, int32_t height, TTriple fill);
  // The part of `source` inside r (which must lie inside it and have an
  // area), or null where a window cannot show it (a filled store).
  static std::shared_ptr<TPixelStore> Window(const std::shared_ptr<TPixelStore>& source,
                                             const TRect& r);
  ~TPixelStore();
  TPixelStore(const TPixelStore&) = delete;
  TPixelStore& operator=(const TPixelStore&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  size_t Stride() const { return stride_; }
  // The bytes of the pixels themselves (a window's rows lie further apart).
  size_t Bytes() const { return static_cast<size_t>(width_) * 3 * static_cast<size_t>(height_); }
  // Whether the pixels belong to another store (a window).
  bool Borrowed() const { return owner_ != nullptr; }
  // The store that holds the pixels in memory: a window's owner, else itself.
  const TPixelStore* Holder() const { return owner_ ? owner_.get() : this; }
  // Row 0, the others Stride() bytes apart; a filled store writes its colour
  // into every row not yet written first.
  uint8_t* Data() {
    if (Lazy()) WriteAllRows();
    return data_;
  }
  const uint8_t* Data() const {
    if (Lazy()) WriteAllRows();
    return data_;
  }

  // Whether some rows still read as the fill colour without being stored.
  bool Lazy() const { return !written_.empty(); }
  // Row y for reading.
  const uint8_t* Row(int32_t y) const {
    if (!Lazy()) return data_ + Stride() * static_cast<size_t>(y);
    return LazyRow(y);
  }
  // Row y for writing: the whole row holds its pixels from now on.
  uint8_t* WritableRow(int32_t y) {
    if (Lazy()) WriteRowStart(y, Stride());
    return data_ + Stride() * static_cast<size_t>(y);
  }
  // Row y for writing pixels 0 to count - 1 only; the rest of the row may
  // stay unwritten.
  uint8_t* WritableRowStart(int32_t y, int32_t count) {
    if (Lazy()) WriteRowStart(y, static_cast<size_t>(count) * 3);
    return data_ + Stride() * static_cast<size_t>(y);
  }
  // The colour of a filled store's unwritten pixels.
  TTriple Fill() const { return fill_; }
  // Marks rows first to last - 1 as holding only the fill colour again.
  void RefillRows(int32_t first, int32_t last);
  // How many bytes of the store hold written pixels.
  size_t WrittenBytes() const;

 private:
  TPixelStore(int32_t w, int32_t h, uint8_t* data, bool mapped)
      : width_(w),
        height_(h),
        stride_(static_cast<size_t>(w) * 3),
        data_(data),
        mapped_(mapped),
        capacity_(Bytes()) {}
  static std::shared_ptr<TPixelStore> Allocate(int32_t w, int32_t h, bool lazy);
  // Keeps the top-left w x h pixels in the same memory, rows packed anew.
  void ShrinkInPlace(int32_t w, int32_t h);
  const uint8_t* LazyRow(int32_t y) const;
  // Makes the first `bytes` bytes of row y hold pixels, rounded up to the
  // end of the memory page they reach.
  void WriteRowStart(int32_t y, size_t bytes) const;
  void WriteAllRows() const;
  friend class TBitmap;
  int32_t width_;
  int32_t height_;
  size_t stride_;
  uint8_t* data_;
  std::shared_ptr<TPixelStore> owner_;  // a window's: whose pixels it shows
  bool mapped_;
  bool recyclable_ = true;  // a filled store's mapping has no huge pages
  size_t capacity_;         // length of the memory block, which shrinking may keep
  // Filled stores only: for each row how many of its bytes hold pixels; the
  // rest reads as fill_. Empty once every row is whole.
  mutable std::vector<size_t> written_;
  mutable int32_t whole_rows_ = 0;
  std::vector<uint8_t> fill_row_;  // one row of the fill colour
  TTriple fill_{255, 255, 255};
};

// A picture given by a function, for a quick look at a picture that is still
// being made (a filter, the sliders' redraw as long work): Row(y, xs, n, out)
// writes pixels xs[0] .. xs[n - 1] of row y into out, for 0 <= y < Height and
// 0 <= xs[i] < Width. Callable from any thread at once; it reads only pixels
// that nothing writes while it lives.
struct TPicturePreview {
  int32_t Width = 0, Height = 0;
  std::function<void(int32_t y, const int32_t* xs, int32_t n, TTriple* out)> Row;
  TTriple Pixel(int32_t x, int32_t y) const {
    TTriple p;
    Row(y, &x, 1, &p);
    return p;
  }
};

// The platform's handle of a pixel store. Detaching and attaching hand it
// over without copying pixels.
using HBITMAP = std::shared_ptr<TPixelStore>;

// Throws EInvalidGraphic unless width x height is a size the program can hold.
void CheckPictureSize(int64_t width, int64_t height);

class TBitmap;

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap* owner) : owner_(owner) {}
  TPen Pen;
  TBrush Brush;

  TRect ClipRect() const;  // the whole bitmap
  void FillRect(const TRect& r);
  // Draws lines through the points. Each segment leaves out its end point,
  // so a closed outline paints every pixel of it exactly once. Clipped.
  void Polyline(std::initializer_list<TPoint> points);
  void Polyline(const std::vector<TPoint>& points);
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);  // leaves out the end point
  TPoint PenPos() const { return pen_pos_; }
  // Plain pixel copy between rectangles of the same size; only pixels inside
  // both bitmaps are read or written.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& src);
  void Draw(int32_t x, int32_t y, const TBitmap& graphic);

 private:
  friend class TBitmap;
  // CopyRect's work, reading the source bitmap itself: a const bitmap may
  // have no canvas yet, and reading must not make one.
  void CopyFrom(const TRect& dest, const TBitmap& from, const TRect& src);
  void Segment(TPoint a, TPoint b);
  void PlotPen(int32_t x, int32_t y, TTriple colour);
  TBitmap* owner_;
  TPoint pen_pos_;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(int32_t width, int32_t height);  // filled with white
  // Copies share the pixel store until one of them writes.
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap();

  void Assign(const TBitmap& source) { *this = source; }

  int32_t Width() const { return store_ ? store_->Width() : 0; }
  int32_t Height() const { return store_ ? store_->Height() : 0; }
  bool Empty() const { return Width() == 0 || Height() == 0; }

  // A size change keeps the top-left pixels; new pixels take the canvas
  // brush colour.
  void SetWidth(int32_t w) { SetSize(w, Height()); }
  void SetHeight(int32_t h) { SetSize(Width(), h); }
  void SetSize(int32_t w, int32_t h);
  // A fresh store of the given size whose pixels the caller will all write.
  void AllocateUninitialized(int32_t w, int32_t h);
  // A fresh store of the given size that reads as one colour and takes
  // memory only where it is written.
  void AllocateFilled(int32_t w, int32_t h, TColor colour);
  // The pixels of source inside r (which must lie inside source and have an
  // area), shown without a copy where the store allows; the first write
  // copies them.
  void AssignRect(const TBitmap& source, const TRect& r);

  // Writable row: detaches a shared store first.
  PTripleArray ScanLine(int32_t y);
  const TTriple* ScanLine(int32_t y) const;
  // Writable rows in one go: one detach, then plain pointers.
  std::vector<PTripleArray> Rows();
  std::vector<const TTriple*> Rows() const;

  TTriple Pixel(int32_t x, int32_t y) const { return ScanLine(y)[x]; }
  void SetPixel(int32_t x, int32_t y, TTriple p) { ScanLine(y)[x] = p; }

  TCanvas& Canvas();

  HBITMAP Handle() const { return store_; }
  void SetHandle(HBITMAP store);  // takes the store over, no copy
  HBITMAP ReleaseHandle();        // detaches the store; the bitmap is left 0 x 0

  bool SharesPixelsWith(const TBitmap& other) const { return store_ && store_ == other.store_; }
  // Whether the pixels may be written in place: no other bitmap sees them.
  bool OwnsPixelsAlone() const { return store_.use_count() == 1 && !store_->Borrowed(); }

  // Raised after every change of size or pixel store and after every drawing
  // on its canvas (not after writes through scan lines: call Refresh); the
  // picture slot that holds this bitmap listens to it.
  std::function<void()> OnChange;

 private:
  friend class TCanvas;
  void Unshare();
  // Row y for writing its first `count` pixels (a filled store need not
  // store the rest).
  TTriple* RowStart(int32_t y, int32_t count);
  void Changed() {
    if (OnChange) OnChange();
  }
  HBITMAP store_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace lumikado
