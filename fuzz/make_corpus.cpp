// Writes the fuzzers' seed corpus into the folder given: tiny JPEG files of
// every kind the loader handles (jpeg/), images in a few of Qt's formats for
// the clipboard input (clipboard/), and action sequences for the window
// (window/). A few kilobytes in all.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/seed_jpegs.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// format, width, height, then colour table and pixel bytes as they come.
std::vector<uint8_t> ClipboardSeed(uint8_t format, uint8_t w, uint8_t h, size_t payload) {
  std::vector<uint8_t> seed = {format, w, h};
  for (size_t i = 0; i < payload; ++i) seed.push_back(static_cast<uint8_t>(i * 37 + (i >> 3)));
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* sub : {"jpeg", "clipboard", "window"}) fs::create_directories(root / sub);

  using lumikado::fuzz::EncodeSeedJpeg;
  for (const auto& seed : lumikado::fuzz::SeedJpegs())
    Write(root / "jpeg" / seed.name, EncodeSeedJpeg(seed.kind, 16, 11));

  // Qt's format numbers: 3 Indexed8, 4 RGB32, 5 ARGB32, 6 ARGB32 premultiplied,
  // 7 RGB16, 24 Grayscale8, 29 BGR888; the pixels are a 4 x 3 picture.
  const uint8_t formats[] = {3, 4, 5, 6, 7, 24, 29};
  for (uint8_t f : formats)
    Write(root / "clipboard" / ("format" + std::to_string(f)),
          ClipboardSeed(static_cast<uint8_t>(f - 1), 4, 3, 1024 + 64));

  // Action sequences in the window fuzzer's encoding, each opening a picture
  // first: towards a trim, a resize, the sliders and the window's size.
  Write(root / "window" / "trim",
        {0, 20, 30, 0, 2, 6, 1, 2, 9, 1, 1, 40, 40, 60, 60, 2, 1, 17, 0, 0});
  Write(root / "window" / "resize", {0, 10, 10, 0, 3, 8, 1, 5, 3, 0, 17, 1, 1});
  Write(root / "window" / "adjust", {0, 40, 5, 0, 4, 7, 1, 8, 12, 0, 17, 2});
  Write(root / "window" / "window", {0, 64, 64, 11, 0, 10, 0, 10, 2, 14, 10, 0, 9, 0, 30, 50});
  return 0;
}
