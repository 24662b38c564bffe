// What a photo's file says about the photo besides its pixels (date, camera,
// place, captions, print resolution, colour profile): kept when the file is
// opened, and written again, made true of the saved picture, when it is
// saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado {

// The kinds of blocks, as a set of bits: what a save had to leave out.
enum TMetadataPart : uint32_t {
  kMetaExif = 1,
  kMetaXmp = 2,
  kMetaIptc = 4,
};

// Blocks beside the colour profile are kept up to this many bytes in all (a
// camera writes some 64 KB; an extended XMP with a preview a few MB); those
// beyond it are left out, and the save says so.
constexpr size_t kMetadataCapBytes = size_t{16} << 20;

struct TPhotoMetadata {
  // The colour profile the saved file carries: it describes the picture's
  // pixels (an RGB one, byte for byte as read), or is empty.
  std::vector<uint8_t> icc;
  // Segment data from the identifier on, as read: the first EXIF APP1
  // ("Exif\0\0"), the first standard XMP APP1, every extended XMP APP1 and
  // every Photoshop APP13 (IPTC).
  std::vector<uint8_t> exif;
  std::vector<uint8_t> xmp;
  std::vector<std::vector<uint8_t>> xmp_extended;
  std::vector<std::vector<uint8_t>> app13;
  // The JFIF header's print resolution, when the file has one.
  bool has_density = false;
  uint8_t density_unit = 0;  // 0 none (an aspect ratio), 1 per inch, 2 per centimetre
  uint16_t x_density = 1, y_density = 1;
  // Blocks already left out when the file was read (past the cap).
  uint32_t left_out = 0;

  bool operator==(const TPhotoMetadata&) const = default;
};

// A segment for the encoder: its marker code (JPEG_APP0 + n) and data.
struct TJpegSegment {
  int marker = 0;
  std::vector<uint8_t> data;
};

// What the encoder writes besides the pixels: the JFIF density and the
// segments after the JFIF header, in file order.
struct TMetadataWrite {
  bool has_density = false;
  uint8_t density_unit = 0;
  uint16_t x_density = 1, y_density = 1;
  std::vector<TJpegSegment> segments;  // EXIF, XMP, extended XMP, APP13 (the profile is apart)
  uint32_t left_out = 0;               // TMetadataPart bits
};

// The metadata made true of `picture`, the upright picture being saved at
// `now`: orientation 1, the saved size, a new EXIF thumbnail (or none),
// the time of the change; with drop_location, no place in EXIF, XMP and IPTC.
// A block that cannot be read well enough to be made true is left out and
// named in left_out; nothing here throws for bad data.
TMetadataWrite PrepareMetadata(const TPhotoMetadata& meta, const TBitmap& picture,
                               bool drop_location, std::time_t now);

// The colour space an ICC profile describes, from its header ("RGB ",
// "GRAY", "CMYK", ...); 0 when the profile is too short to say.
uint32_t IccColourSpace(const std::vector<uint8_t>& profile);
constexpr uint32_t kIccRgb = 0x52474220, kIccGrey = 0x47524159, kIccCmyk = 0x434D594B;

}  // namespace lumikado
