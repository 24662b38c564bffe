// A realistic test photo for the benchmarks: textured, not flat, so that it
// compresses like a camera picture (about 8 MB at quality 90 for 24 MP).
#pragma once

#include <cstdint>
#include <string>

#include "platform/bitmap.h"

namespace lumikado::bench {

TBitmap MakeTestPhoto(int32_t width, int32_t height, uint32_t seed = 1);
// Writes the photo as a baseline JPEG at quality 90 unless path exists.
void EnsureTestPhotoFile(const std::string& path, int32_t width, int32_t height);
// The same with an EXIF block holding a thumbnail of the photo, as a camera
// writes it.
void EnsureCameraPhotoFile(const std::string& path, int32_t width, int32_t height);
// A do-nothing desktop for running the window headless.
void InstallHeadlessDesktop();

}  // namespace lumikado::bench
