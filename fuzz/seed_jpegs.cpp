#include "fuzz/seed_jpegs.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace lumikado::fuzz {

namespace {

// The smallest EXIF block: a big-endian TIFF header and one IFD entry,
// Orientation = 6 (turned a quarter to the right).
const uint8_t kExif[] = {'E',  'x',  'i', 'f', 0, 0,                    // EXIF name
                         'M',  'M',  0,   42,  0, 0, 0, 8,              // TIFF header
                         0,    1,                                       // one entry
                         0x01, 0x12, 0,   3,   0, 0, 0, 1, 0, 6, 0, 0,  // Orientation, SHORT
                         0,    0,    0,   0};                           // no next IFD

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
      {"metadata.jpg", SeedKind::kMetadata},
      {"arithmetic_progressive.jpg", SeedKind::kArithmeticProgressive},
  };
  return seeds;
}

std::vector<uint8_t> EncodeSeedJpeg(SeedKind kind, int w, int h) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // a failure here is a broken build: exit is fine
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  int components = 3;
  cinfo.in_color_space = JCS_RGB;
  if (kind == SeedKind::kGrey) {
    components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
  } else if (kind == SeedKind::kCmyk) {
    components = 4;
    cinfo.in_color_space = JCS_CMYK;
  }
  cinfo.input_components = components;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  if (kind == SeedKind::kProgressive || kind == SeedKind::kArithmeticProgressive)
    jpeg_simple_progression(&cinfo);
  if (kind == SeedKind::kRestart) cinfo.restart_interval = 1;
  if (kind == SeedKind::kArithmetic || kind == SeedKind::kArithmeticProgressive)
    cinfo.arith_code = TRUE;
  if (kind == SeedKind::kFullChroma) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  if (kind == SeedKind::kExif) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, kExif, sizeof kExif);
  if (kind == SeedKind::kMetadata) {
    for (int marker : {JPEG_APP0 + 1, JPEG_APP0 + 2, JPEG_COM})
      jpeg_write_marker(&cinfo, marker, nullptr, 0);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, kExif, sizeof kExif);
    for (uint8_t chunk = 1; chunk <= 2; ++chunk) {
      uint8_t icc[14 + 16] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, chunk, 2};
      for (int i = 14; i < static_cast<int>(sizeof icc); ++i)
        icc[i] = static_cast<uint8_t>(i * chunk);
      jpeg_write_marker(&cinfo, JPEG_APP0 + 2, icc, sizeof icc);
    }
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &row[static_cast<size_t>(x) * components];
      p[0] = Channel(x, w);
      if (components > 1) {
        p[1] = Channel(y, h);
        p[2] = Channel(x + y, w + h - 1);
      }
      if (components > 3) p[3] = static_cast<uint8_t>(255 - Channel((x * y) % w, w));
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

}  // namespace lumikado::fuzz
