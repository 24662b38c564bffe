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

// One block of pixels, rows top to bottom, 3 bytes a pixel, no padding.
// Large stores ask the kernel for transparent huge pages, which makes the
// first touch of a fresh 72 MB store about 25 times cheaper.
class TPixelStore {
 public:
  // Throws EInvalidGraphic for negative sizes or more than kMaxPixels pixels.
  static std::shared_ptr<TPixelStore> Create(int32_t width, int32_t height);
  ~TPixelStore();
  TPixelStore(const TPixelStore&) = delete;
  TPixelStore& operator=(const TPixelStore&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  size_t Stride() const { return static_cast<size_t>(width_) * 3; }
  size_t Bytes() const { return Stride() * static_cast<size_t>(height_); }
  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }

 private:
  TPixelStore(int32_t w, int32_t h, uint8_t* data, bool mapped)
      : width_(w), height_(h), data_(data), mapped_(mapped), capacity_(Bytes()) {}
  // Keeps the top-left w x h pixels in the same memory, rows packed anew.
  void ShrinkInPlace(int32_t w, int32_t h);
  friend class TBitmap;
  int32_t width_;
  int32_t height_;
  uint8_t* data_;
  bool mapped_;
  size_t capacity_;  // length of the memory block, which shrinking may keep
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
  bool OwnsPixelsAlone() const { return store_.use_count() == 1; }

  // Raised after every change of size or pixel store and after every drawing
  // on its canvas (not after writes through scan lines: call Refresh); the
  // picture slot that holds this bitmap listens to it.
  std::function<void()> OnChange;

 private:
  friend class TCanvas;
  void Unshare();
  void Changed() {
    if (OnChange) OnChange();
  }
  HBITMAP store_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace lumikado
