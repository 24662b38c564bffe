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
#include "platform/longwork.h"
#include "platform/texts.h"

namespace lumikado {

// The work budget of a decode, counted in coefficient blocks that the scans
// of the file visit. A sequential file's scans visit each block of the
// picture once, cjpeg -progressive's about five times, and no scan visits
// more than the whole picture, so any file of at most 100 scans (the most
// that jpegtran -scans writes) stays within 100 times. A hostile file
// repeats scans by the thousand, each costing the whole picture.
constexpr int64_t kScanBlocksPerPictureBlock = 100;
// However large the picture claims to be, the scans may visit at most this
// many blocks per byte of the file (and as many as a 1 MiB file may): a
// 24 MP photo of 100 scans visits 5 to 11 blocks per byte, and the scans of
// a file under 1 MiB visit at most 67 million blocks.
constexpr int64_t kScanBlocksPerFileByte = 64;
constexpr int64_t kScanBudgetMinFileBytes = int64_t{1} << 20;
// Files above this size are refused before they are read.
constexpr int64_t kMaxJpegFileBytes = int64_t{1} << 30;
// libjpeg's own working memory (progressive coefficients) stays below this.
constexpr long kJpegMemoryCeiling = 2000L * 1000 * 1000;

// The longest side a JPEG file can have (libjpeg's JPEG_MAX_DIMENSION).
constexpr int32_t kJpegMaxSide = 65500;

// Memory for file and encoder bytes that is never cleared first: every byte
// is written before it is read. Large blocks are whole huge pages, and the
// last one freed is kept for the next that fits in it, so that opening one
// photo after another or saving them touches no fresh pages.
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
  // The name that a refusal of the file shows: the file's full path.
  const std::string& Name() const { return name_; }
  // The size of the picture upright, as DecodeTo gives it.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The EXIF orientation of the file (1 to 8; 1 without one).
  int Orientation() const { return orientation_; }

  // Decodes the whole picture straight into the bitmap's rows, always as
  // 24-bit colour (grey and CMYK files are converted), and turns it upright
  // by the file's EXIF orientation. A file whose decoding would cost far more
  // than its picture and its bytes justify is refused (EJPEG) before the work
  // is done. With a progress, the decode reports how far it has come and
  // stops with EAbort within a few milliseconds of a cancel; the target is
  // then left as it was.
  void DecodeTo(TBitmap& target, TProgress* progress = nullptr) const;

  // The ICC colour profile: read from the file, written into the encoded
  // one; empty when there is none. No other metadata is kept or written.
  const std::vector<uint8_t>& IccProfile() const { return icc_; }
  void SetIccProfile(std::vector<uint8_t> profile) { icc_ = std::move(profile); }

  // Encoding: takes the bitmap (sharing its pixels), then writes it.
  void Assign(const TBitmap& bitmap) { bitmap_ = bitmap; }
  TJpegBytes SaveToMemory(TProgress* progress = nullptr) const;
  // Encodes into memory first, then writes a temporary file beside the
  // target and renames it over the target, so a failed write never destroys
  // the file it would replace. Raises EFCreateError on any failure. A cancel
  // (EAbort) is taken only while encoding, before any file is touched.
  void SaveToFile(const std::string& path, TProgress* progress = nullptr) const;

 private:
  TJpegBytes data_;
  std::string name_;
  int32_t width_ = 0, height_ = 0;
  int orientation_ = 1;
  std::vector<uint8_t> icc_;
  TBitmap bitmap_;
};

// Writes bytes to path through a temporary file and a rename.
void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace lumikado
