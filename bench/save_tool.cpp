// Saves a picture given as a binary PPM the way the save button does, and
// exits: the side of the comparison with cjpeg in bench/save_vs_cjpeg.sh.
//   save_tool --make-ppm photo.ppm [WxH]   writes the test photo (6000x4000)
//   save_tool photo.ppm out.jpg            encode, then write through a
//                                          temporary file, fsync and rename
//   save_tool --no-fsync photo.ppm out.jpg encode the same, then a plain write
//   save_tool --read-only photo.ppm        only reads the PPM: the part of the
//                                          tool's time that is not the save
// It prints the time of the save alone (without reading the PPM) to stderr.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/test_photo.h"
#include "platform/jpeg.h"

namespace {

using lumikado::TBitmap;
using lumikado::TTriple;

bool WritePpm(const std::string& path, const TBitmap& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
  std::vector<uint8_t> row(static_cast<size_t>(picture.Width()) * 3);
  for (int32_t y = 0; y < picture.Height(); ++y) {
    const TTriple* p = picture.ScanLine(y);
    for (int32_t x = 0; x < picture.Width(); ++x) {
      row[3 * x] = p[x].R;
      row[3 * x + 1] = p[x].G;
      row[3 * x + 2] = p[x].B;
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}

// Reads the binary PPM that --make-ppm writes (no comments, maxval 255).
bool ReadPpm(const std::string& path, TBitmap& picture) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, maxval = 0;
  bool ok =
      std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    picture.AllocateUninitialized(w, h);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int32_t y = 0; ok && y < h; ++y) {
      ok = std::fread(row.data(), 1, row.size(), f) == row.size();
      TTriple* p = picture.ScanLine(y);
      for (int32_t x = 0; x < w; ++x) p[x] = TTriple{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--make-ppm") {
    int w = 6000, h = 4000;
    if (args.size() == 3 && std::sscanf(args[2].c_str(), "%dx%d", &w, &h) != 2) return 2;
    return WritePpm(args[1], lumikado::bench::MakeTestPhoto(w, h)) ? 0 : 1;
  }
  const bool no_fsync = !args.empty() && args[0] == "--no-fsync";
  const bool read_only = !args.empty() && args[0] == "--read-only";
  if (no_fsync || read_only) args.erase(args.begin());
  if (args.size() != (read_only ? 1u : 2u)) {
    std::fprintf(stderr,
                 "usage: save_tool --make-ppm photo.ppm [WxH]\n"
                 "       save_tool [--no-fsync] photo.ppm out.jpg\n"
                 "       save_tool --read-only photo.ppm\n");
    return 2;
  }
  TBitmap picture;
  if (!ReadPpm(args[0], picture)) {
    std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
    return 1;
  }
  if (read_only) return 0;
  const auto start = std::chrono::steady_clock::now();
  try {
    lumikado::TJPEGImage jpeg;
    jpeg.Assign(picture);
    if (no_fsync) {
      const lumikado::TJpegBytes bytes = jpeg.SaveToMemory();
      std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + args[1]);
    } else {
      jpeg.SaveToFile(args[1]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "save: %.1f ms\n", took.count());
  return 0;
}
