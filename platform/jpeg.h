// JPEG pictures through libjpeg: decoding into 24-bit bitmaps and encoding
// them as baseline JFIF at quality 90.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado {

// Decoding stops with an error after this many scans: real files have about
// ten, a hostile one can have thousands and keep the decoder busy for minutes.
constexpr int kMaxJpegScans = 1000;
// Files above this size are refused before they are read.
constexpr int64_t kMaxJpegFileBytes = int64_t{1} << 30;
// libjpeg's own working memory (progressive coefficients) stays below this.
constexpr long kJpegMemoryCeiling = 2000L * 1000 * 1000;

// The longest side a JPEG file can have (libjpeg's JPEG_MAX_DIMENSION).
constexpr int32_t kJpegMaxSide = 65500;
inline const char* const kJpegMaxSideText =
    "JPEG で保存できる大きさは縦横とも 65500 ピクセルまでです。";

// Memory for file and encoder bytes that is never cleared first: every byte
// is written before it is read. Large blocks come straight from the kernel
// with transparent huge pages, which makes their first touch much cheaper.
template <typename T>
struct TUnclearedAllocator {
  using value_type = T;
  TUnclearedAllocator() = default;
  template <typename U>
  TUnclearedAllocator(const TUnclearedAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateBytes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeBytes(p, n * sizeof(T)); }
  // Growing a vector leaves the new elements as they are.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const TUnclearedAllocator&) const = default;

  static void* AllocateBytes(size_t bytes);
  static void FreeBytes(void* p, size_t bytes);
};
using TJpegBytes = std::vector<uint8_t, TUnclearedAllocator<uint8_t>>;

class TJPEGImage {
 public:
  // Reads the whole file, then its header. Raises EFOpenError when the file
  // cannot be read and "JPEG エラー #%d" when the header is not a JPEG one.
  // An empty file reads without error; decoding it fails.
  void LoadFromFile(const std::string& path);
  void LoadFromMemory(TJpegBytes bytes);
  // The size of the picture upright, as DecodeTo gives it.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The EXIF orientation of the file (1 to 8; 1 without one).
  int Orientation() const { return orientation_; }

  // Decodes the whole picture straight into the bitmap's rows, always as
  // 24-bit colour (grey and CMYK files are converted), and turns it upright
  // by the file's EXIF orientation.
  void DecodeTo(TBitmap& target) const;

  // The ICC colour profile: read from the file, written into the encoded
  // one; empty when there is none. No other metadata is kept or written.
  const std::vector<uint8_t>& IccProfile() const { return icc_; }
  void SetIccProfile(std::vector<uint8_t> profile) { icc_ = std::move(profile); }

  // Encoding: takes the bitmap (sharing its pixels), then writes it.
  void Assign(const TBitmap& bitmap) { bitmap_ = bitmap; }
  TJpegBytes SaveToMemory() const;
  // Encodes into memory first, then writes a temporary file beside the
  // target and renames it over the target, so a failed write never destroys
  // the file it would replace. Raises EFCreateError on any failure.
  void SaveToFile(const std::string& path) const;

 private:
  TJpegBytes data_;
  int32_t width_ = 0, height_ = 0;
  int orientation_ = 1;
  std::vector<uint8_t> icc_;
  TBitmap bitmap_;
};

// Writes bytes to path through a temporary file and a rename.
void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace lumikado
