// A quick look at a JPEG picture while it is being opened: libjpeg's scaled
// decode, a half to an eighth of each side, for the screen alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"

namespace lumikado {

// The picture reduced to the smallest of an eighth, a quarter or a half of
// each side that still covers it fitted into width x height, upright. False
// when a reduced decode gains nothing (the fitted picture needs more than
// half its pixels), for a CMYK file, a file of more scans than a camera
// writes (a hostile one is not walked twice), a file the reduced decode
// cannot read, or once `stop` is set.
bool DecodeReduced(const TJPEGImage& jpeg, int32_t width, int32_t height,
                   const std::atomic<bool>& stop, TBitmap& out);

// The camera's thumbnail kept in the photo's EXIF block, upright, without
// the bars that pad it to the thumbnail's own shape. False when there is
// none, it does not show the photo's shape, it is not smaller than an
// eighth of the photo, or once `stop` is set.
bool DecodeThumbnail(const TJPEGImage& jpeg, const std::atomic<bool>& stop, TBitmap& out);

// While it lives, a reduced decode of `jpeg` runs on a thread of its own,
// beside the caller's full decode, and hands its pictures (the camera's
// thumbnail, then the reduced decode) to the progress's
// reduced view. It stops with a cancel, and when it goes (the full picture
// has landed or failed), waiting for its thread. Nothing runs when the
// desktop shows no reduced view.
class TReducedDecodeBeside {
 public:
  TReducedDecodeBeside(const TJPEGImage& jpeg, TProgress& progress);
  ~TReducedDecodeBeside();
  TReducedDecodeBeside(const TReducedDecodeBeside&) = delete;
  TReducedDecodeBeside& operator=(const TReducedDecodeBeside&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace lumikado
