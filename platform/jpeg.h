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
#include "platform/metadata.h"
#include "platform/sysutils.h"
#include "platform/texts.h"

namespace lumikado {

// The work budget of a decode, in units of about a nanosecond of one core's
// work, the system's giving fresh memory included (platform/jpeg_cost.cpp
// says what each kind of work costs). Whatever its size, a file may cost
// 1.8 billion units: every file the reference decoder (djpeg) opens within
// a second stays below that, the largest picture of one scan made of next
// to no data (179 MP, grey) included, and a hostile file stops within two
// seconds. A file of several scans claiming a huge picture on a few bytes
// is refused: its coefficients alone fill half a gigabyte. A larger file
// may cost as much again as its bytes justify: a photo costs some 10 to 30
// units per byte, one of 100 scans at most 150. A file whose decode walks
// the same blocks over and over is refused once its work passes the budget.
constexpr int64_t kDecodeWorkBudget = int64_t{1800} * 1000 * 1000;
constexpr int64_t kDecodeWorkPerFileByte = 250;
// Images longer than this are refused; reading stops at the end of the
// image, so a file may be longer than that after it.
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
  // Reads the file up to the end of its image (and not past it), then its
  // header. Raises EFOpenError when the file cannot be read and "JPEG エラー
  // #%d" with what is wrong in plain words below it when the header is not a
  // JPEG one. An empty file reads without error; decoding it fails. With a
  // progress, both the reading and the header stop with EAbort on a cancel.
  void LoadFromFile(const std::string& path, TProgress* progress = nullptr);
  void LoadFromMemory(TJpegBytes bytes, TProgress* progress = nullptr);
  // The name that a refusal of the file shows: the file's full path.
  const std::string& Name() const { return name_; }
  // The size of the picture upright, as DecodeTo gives it.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The EXIF orientation of the file (1 to 8; 1 without one).
  int Orientation() const { return orientation_; }
  // The file as it was when LoadFromFile read it.
  const TFileIdentity& Identity() const { return identity_; }
  // The memory a decode of the image touches besides its bytes: the picture,
  // and libjpeg's coefficients for a file of several scans. 0 when the
  // header cannot be read (the decode then fails at once).
  int64_t DecodeMemory() const;

  // Decodes the whole picture straight into the bitmap's rows, always as
  // 24-bit colour (grey and CMYK files are converted), and turns it upright
  // by the file's EXIF orientation. A file that ends early gives what it
  // holds, the rest as the decoder fills it (grey), and EndsEarly() tells.
  // A file whose decoding would cost more than the work budget is refused
  // (EJPEG) as soon as that is known. With a progress, the decode reports
  // how far it has come and stops with EAbort within a few milliseconds of a
  // cancel; the target is then left as it was.
  void DecodeTo(TBitmap& target, TProgress* progress = nullptr);
  // The last decode found the file cut short: part of the picture is missing.
  bool EndsEarly() const { return ends_early_; }

  // The ICC colour profile as the file holds it; empty when there is none.
  const std::vector<uint8_t>& IccProfile() const { return icc_; }
  // The file's bytes up to the end of its image, and how many scans they hold.
  std::span<const uint8_t> Bytes() const { return data_; }
  int64_t Scans() const { return scans_; }
  // What the file says besides its pixels, to be written with the picture:
  // its profile only when it describes the decoded pixels (an RGB photo's;
  // a CMYK photo is decoded into sRGB, a grey one carries none).
  const TPhotoMetadata& Metadata() const { return metadata_; }
  // The metadata the encoded file carries, made true of the picture saved;
  // with drop_location, without the place the photo was taken.
  void SetMetadata(TPhotoMetadata metadata, bool drop_location = false) {
    metadata_ = std::move(metadata);
    drop_location_ = drop_location;
  }
  // What the last encode had to leave out of the metadata (TMetadataPart bits).
  uint32_t MetadataLeftOut() const { return left_out_; }

  // Encoding: takes the bitmap (sharing its pixels), then writes it.
  void Assign(const TBitmap& bitmap) { bitmap_ = bitmap; }
  TJpegBytes SaveToMemory(TProgress* progress = nullptr) const;
  // Encodes into memory first, then writes a temporary file beside the
  // target and renames it over the target, so a failed write never destroys
  // the file it would replace. Raises EFCreateError on any failure. A cancel
  // (EAbort) is taken only while encoding, before any file is touched.
  void SaveToFile(const std::string& path, TProgress* progress = nullptr) const;

 private:
  // Keeps the bytes of an image (ending at its end-of-image marker) and
  // reads its header.
  void Take(TJpegBytes bytes, int64_t scans, TProgress* progress);

  TJpegBytes data_;
  int64_t scans_ = 0;  // the scans the bytes hold
  std::string name_;
  TFileIdentity identity_;
  int32_t width_ = 0, height_ = 0;
  int orientation_ = 1;
  bool ends_early_ = false;
  std::vector<uint8_t> icc_;
  TPhotoMetadata metadata_;
  bool drop_location_ = false;
  mutable uint32_t left_out_ = 0;
  TBitmap bitmap_;
};

// Writes bytes to path through a temporary file and a rename. A save killed
// before its rename may leave its temporary file (".lumikado-" and six
// letters) in the folder; the next save into that folder removes every such
// file that no running save of ours owns.
void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

// For tests: what a replacement has done when it calls after_step, and
// whether it may use unnamed files (off: the way of file systems without
// them, a named temporary file from the start).
enum class TReplaceStep { kFolderLocked, kCreated, kWritten, kNamed, kRenamed };
struct TReplaceFileHooks {
  void (*after_step)(TReplaceStep step) = nullptr;
  bool unnamed_files = true;
};
TReplaceFileHooks& ReplaceFileHooks();

}  // namespace lumikado
