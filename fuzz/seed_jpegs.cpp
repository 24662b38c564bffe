/*
 * Builds the tiny seed JPEGs: SeedJpegs pairs each kind with its file name, and EncodeSeedJpeg
 * maps a kind to writer options and extra marker segments, then fills each row with colour ramps
 * so the picture's orientation stays visible after decoding.
 */
#include "fuzz/seed_jpegs.h"

#include <cstddef>
#include <string>

#include "tests/support/jpeg_writer.h"

namespace lumikado::fuzz {

namespace {

// Spreads v over 0..n-1 onto 0..255 so the last column or row reaches 255, e.g. v=8, n=16 gives
// 255*8/15 = 136; when n is 0 or 1 it divides by 1, so a one-pixel side gets 0.
uint8_t Channel(int v, int n) { return static_cast<uint8_t>(255 * v / (n > 1 ? n - 1 : 1)); }

}  // namespace

const std::vector<SeedJpeg>& SeedJpegs() {
  // Built once, on the first call, and returned by reference.
  static const std::vector<SeedJpeg> seeds = {
      {"baseline.jpg", SeedKind::kBaseline},
      {"progressive.jpg", SeedKind::kProgressive},
      {"grey.jpg", SeedKind::kGrey},
      {"cmyk.jpg", SeedKind::kCmyk},
      {"restart.jpg", SeedKind::kRestart},
      {"exif.jpg", SeedKind::kExif},
      {"arithmetic.jpg", SeedKind::kArithmetic},
      {"full_chroma.jpg", SeedKind::kFullChroma},
      {"metadata.jpg", SeedKind::kMetadata},
      {"arithmetic_progressive.jpg", SeedKind::kArithmeticProgressive},
  };
  return seeds;
}

std::vector<uint8_t> EncodeSeedJpeg(SeedKind kind, int w, int h) {
  // Sets the bytes per pixel, and so the row stride the filler below uses: one for grey, four for
  // CMYK, three for every other kind.
  const int channels = kind == SeedKind::kGrey ? 1 : kind == SeedKind::kCmyk ? 4 : 3;
  testing::JpegOptions options;
  options.quality = 75;
  options.progressive = kind == SeedKind::kProgressive || kind == SeedKind::kArithmeticProgressive;
  options.restart_interval = kind == SeedKind::kRestart ? 1 : 0;
  options.arithmetic = kind == SeedKind::kArithmetic || kind == SeedKind::kArithmeticProgressive;
  options.full_chroma = kind == SeedKind::kFullChroma;
  // Turned a quarter to the right, with a camera's thumbnail.
  if (kind == SeedKind::kExif) {
    // The thumbnail is itself a 16 x 12 three-channel JPEG of flat grey 128, carried inside the
    // EXIF block.
    const std::vector<uint8_t> grey(16 * 12 * 3, 128);
    options.segments.push_back(testing::ExifSegment(6, true, testing::EncodeJpeg(16, 12, 3, grey)));
  }
  if (kind == SeedKind::kMetadata) {
    // Empty segments first, which a reader must pass over, then the
    // orientation and a colour profile in two chunks.
    for (int marker : {0xE1, 0xE2, 0xFE}) options.segments.push_back({marker, {}});
    options.segments.push_back(testing::ExifSegment(6));
    for (uint8_t chunk = 1; chunk <= 2; ++chunk) {
      // Each chunk holds the identifier, its sequence number and the total of 2, then 16 bytes
      // that differ between the chunks because each is multiplied by the chunk number.
      std::vector<uint8_t> icc = {'I', 'C', 'C', '_', 'P', 'R',   'O',
                                  'F', 'I', 'L', 'E', 0,   chunk, 2};
      for (int i = 14; i < 14 + 16; ++i) icc.push_back(static_cast<uint8_t>(i * chunk));
      options.segments.push_back({0xE2, icc});
    }
    // XMP with an orientation and a place, and a Photoshop block whose IPTC
    // names a city: what a save rewrites.
    const std::string xmp =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' "
        "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' tiff:Orientation='6' "
        "photoshop:City='Nara'/></rdf:RDF></x:xmpmeta>";
    // The namespace and its NUL come before the packet and identify the segment.
    options.segments.push_back({0xE1, std::vector<uint8_t>(xmp.begin(), xmp.end())});
    std::vector<uint8_t> ps = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0,
                               '8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 9,
                               // IPTC 2:90 City "Nara", and a pad byte
                               0x1C, 2, 90, 0, 4, 'N', 'a', 'r', 'a', 0};
    options.segments.push_back({0xED, ps});
  }
  return testing::EncodeJpeg(
      w, h, channels,
      [&](int y, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
          uint8_t* p = &row[static_cast<size_t>(x) * channels];
          p[0] = Channel(x, w);
          if (channels > 1) {
            p[1] = Channel(y, h);
            // x+y runs up to w+h-2, which is the divisor Channel uses here, so the far corner is
            // 255; for 16 x 11 that corner has x+y = 25.
            p[2] = Channel(x + y, w + h - 1);
          }
          // For CMYK only: 255 minus a ramp of x*y modulo w, a pattern that repeats across each
          // row.
          if (channels > 3) p[3] = static_cast<uint8_t>(255 - Channel((x * y) % w, w));
        }
      },
      options);
}

}  // namespace lumikado::fuzz
