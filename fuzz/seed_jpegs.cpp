#include "fuzz/seed_jpegs.h"

#include <cstddef>

#include "tests/support/jpeg_writer.h"

namespace lumikado::fuzz {

namespace {

uint8_t Channel(int v, int n) { return static_cast<uint8_t>(255 * v / (n > 1 ? n - 1 : 1)); }

}  // namespace

const std::vector<SeedJpeg>& SeedJpegs() {
  static const std::vector<SeedJpeg> seeds = {
      {"baseline.jpg", SeedKind::kBaseline},
      {"progressive.jpg", SeedKind::kProgressive},
      {"grey.jpg", SeedKind::kGrey},
      {"cmyk.jpg", SeedKind::kCmyk},
      {"restart.jpg", SeedKind::kRestart},
      {"exif.jpg", SeedKind::kExif},
      {"arithmetic.jpg", SeedKind::kArithmetic},
      {"full_chroma.jpg", SeedKind::kFullChroma},
  };
  return seeds;
}

std::vector<uint8_t> EncodeSeedJpeg(SeedKind kind, int w, int h) {
  const int channels = kind == SeedKind::kGrey ? 1 : kind == SeedKind::kCmyk ? 4 : 3;
  testing::JpegOptions options;
  options.quality = 75;
  options.progressive = kind == SeedKind::kProgressive;
  options.restart_interval = kind == SeedKind::kRestart ? 1 : 0;
  options.arithmetic = kind == SeedKind::kArithmetic;
  options.full_chroma = kind == SeedKind::kFullChroma;
  // Turned a quarter to the right.
  if (kind == SeedKind::kExif) options.segments.push_back(testing::ExifSegment(6));
  return testing::EncodeJpeg(
      w, h, channels,
      [&](int y, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
          uint8_t* p = &row[static_cast<size_t>(x) * channels];
          p[0] = Channel(x, w);
          if (channels > 1) {
            p[1] = Channel(y, h);
            p[2] = Channel(x + y, w + h - 1);
          }
          if (channels > 3) p[3] = static_cast<uint8_t>(255 - Channel((x * y) % w, w));
        }
      },
      options);
}

}  // namespace lumikado::fuzz
