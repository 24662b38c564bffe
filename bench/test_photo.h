// What the benchmarks and tools share: a realistic test photo, textured, not
// flat, so that it compresses like a camera picture (about 8 MB at quality 90
// for 24 MP); the window run headless, a file dropped on it, and the
// process's memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bitmap.h"

namespace lumikado {
class TForm1;
}

namespace lumikado::bench {

TBitmap MakeTestPhoto(int32_t width, int32_t height, uint32_t seed = 1);
// Writes the photo as a baseline JPEG at quality 90 unless path exists.
void EnsureTestPhotoFile(const std::string& path, int32_t width, int32_t height);
// The same with an EXIF block holding a thumbnail of the photo, as a camera
// writes it.
void EnsureCameraPhotoFile(const std::string& path, int32_t width, int32_t height);
// A do-nothing desktop for running the window headless.
void InstallHeadlessDesktop();
// The file dropped on the window, as one event through its dispatch point.
void DropFile(TForm1& form, const std::string& path);
// A field of /proc/self/status (VmRSS, VmHWM) in kB; -1 when it is missing.
long StatusKb(const char* field);

}  // namespace lumikado::bench
