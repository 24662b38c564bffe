// The JPEG loader on arbitrary bytes: reading the header, then decoding.
// Any failure must be one of the program's own errors, and a decoded picture
// has the size the header announced.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/exceptions.h"
#include "platform/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumikado::TJPEGImage jpeg;
  try {
    jpeg.LoadFromMemory(lumikado::TJpegBytes(data, data + size));
  } catch (const lumikado::Exception&) {
    return 0;
  }
  // Large headers are refused before anything is allocated; keep the rest small
  // so each input stays quick.
  if (static_cast<int64_t>(jpeg.Width()) * jpeg.Height() > 2048 * 2048) return 0;
  lumikado::TBitmap bitmap;
  try {
    jpeg.DecodeTo(bitmap);
  } catch (const lumikado::Exception&) {
    return 0;
  }
  if (bitmap.Width() != jpeg.Width() || bitmap.Height() != jpeg.Height()) std::abort();
  return 0;
}
