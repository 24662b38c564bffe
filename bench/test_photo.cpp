/*
 * Builds a deterministic textured test photo and writes JPEG files from it, with or without an
 * EXIF block carrying a thumbnail. Both file writers draw their pixels from MakeTestPhoto and skip
 * all work when the file already exists. The rest lets the form run without a real desktop,
 * delivers a dropped file through the form's dispatch point, and reads the process's memory
 * figures.
 */
#include "bench/test_photo.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <utility>

#include "app/form1.h"
#include "platform/form.h"
#include "platform/jpeg.h"

namespace lumikado::bench {

// A given seed always gives the same photo, because every random draw comes from an mt19937 seeded
// with it.
TBitmap MakeTestPhoto(int32_t width, int32_t height, uint32_t seed) {
  TBitmap photo;
  photo.AllocateUninitialized(width, height);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-18, 18);
  // Smooth structures of several sizes under fine grain, like foliage and sky.
  for (int32_t y = 0; y < height; ++y) {
    TTriple* row = photo.ScanLine(y);
    double fy = static_cast<double>(y) / height;
    for (int32_t x = 0; x < width; ++x) {
      double fx = static_cast<double>(x) / width;
      // The three terms have amplitudes 60, 30 and 20, so base = 110 + shape stays within about
      // 0..220 before the channel offsets. At fx = fy = 0, shape is 0 and the pixel is about (80,
      // 120, 135) plus noise.
      double shape = 60 * std::sin(fx * 23 + std::sin(fy * 7) * 3) * std::cos(fy * 17 + fx * 5) +
                     30 * std::sin((fx + fy) * 91) + 20 * std::sin(fx * 301 + fy * 257);
      int base = 110 + static_cast<int>(shape);
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      // A braced initializer list is evaluated left to right, so the three noise draws go to red,
      // green and blue in that order. Reordering them changes the photo for a seed.
      row[x] = TTriple{clamp(base - 30 + static_cast<int>(80 * fy) + noise(rng)),
                       clamp(base + 10 + noise(rng)),
                       clamp(base + 25 - static_cast<int>(50 * fx) + noise(rng))};
    }
  }
  return photo;
}

void EnsureTestPhotoFile(const std::string& path, int32_t width, int32_t height) {
  // An existing file is kept whatever its size, so new dimensions only take effect once the old
  // file is deleted.
  if (std::filesystem::exists(path)) return;
  TJPEGImage jpeg;
  jpeg.Assign(MakeTestPhoto(width, height));
  jpeg.SaveToFile(path);
}

void EnsureCameraPhotoFile(const std::string& path, int32_t width, int32_t height) {
  if (std::filesystem::exists(path)) return;
  // A block with a stand-in thumbnail: the save makes the photo's own in
  // its place, as it does for every photo with one.
  TJPEGImage stand_in;
  stand_in.Assign(MakeTestPhoto(160, 120, 2));
  const TJpegBytes thumb = stand_in.SaveToMemory();
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), exif_data_unref);
  exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_INTEL);
  // The thumbnail bytes go into the ExifData's data and size, which exif_data_save_data writes as
  // the block's thumbnail.
  exif->data = static_cast<unsigned char*>(std::malloc(thumb.size()));
  std::memcpy(exif->data, thumb.data(), thumb.size());
  exif->size = static_cast<unsigned int>(thumb.size());
  unsigned char* block = nullptr;
  unsigned int size = 0;
  // The saved block is allocated by libexif and freed at the end once copied into the metadata.
  exif_data_save_data(exif.get(), &block, &size);
  TPhotoMetadata metadata;
  metadata.exif.assign(block, block + size);
  std::free(block);
  TJPEGImage jpeg;
  jpeg.Assign(MakeTestPhoto(width, height));
  jpeg.SetMetadata(std::move(metadata));
  jpeg.SaveToFile(path);
}

namespace {
class NullDesktop : public TDesktopServices {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  // Answering IDYES to every question keeps a headless run from stopping at a prompt.
  int MessageBox(const std::string&, const std::string&, unsigned) override { return IDYES; }
  std::optional<std::string> OpenDialog(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveDialog(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool ClipboardHasBitmap() override { return false; }
  TBitmap ClipboardGetBitmap() override { return TBitmap(); }
  void ClipboardSetBitmap(const TBitmap*, const std::vector<uint8_t>&) override {}
  void SetTopmost(bool) override {}
  void AcceptDrops(bool) override {}
  void StartTimer(TTimer*) override {}
  void StopTimer(TTimer*) override {}
  void Repaint(TControl*) override {}
};
}  // namespace

void InstallHeadlessDesktop() {
  // Function-local statics are built on the first call only. The desktop is declared first, so it
  // outlives the application that points to it.
  static NullDesktop desktop;
  static TApplication app(&desktop);
}

void DropFile(TForm1& form, const std::string& path) {
  TDropFiles drop{{path}, false};
  TWMDropFiles msg{&drop, 0};
  form.Dispatch([&] { form.WMDropFiles(msg); });
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

}  // namespace lumikado::bench
