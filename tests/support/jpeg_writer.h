// JPEG files made with plain libjpeg, for the tests, the fuzzers' seeds and
// the benchmarks: the few settings the cases need (progressive or a scan
// script of their own, full chroma, restart markers, arithmetic coding,
// extra segments, a colour profile), and the marker surgery that turns an
// honest file into a hostile one.
//
//   WriteJpeg(path, PatternBitmap(64, 48));                      // quality 95
//   auto bytes = EncodeJpeg(bitmap, {.quality = 90, .progressive = true});
//   auto grey = EncodeJpeg(16, 16, 1, samples, {.restart_interval = 1});
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado::testing {

// A marker segment of a JPEG file: APPn (0xE0 + n) or COM (0xFE), and its data.
struct JpegSegment {
  int marker;
  std::vector<uint8_t> data;
};

// One scan of a scan script: the frame's components it codes (by index),
// the band of coefficients Ss..Se and the bits of successive approximation
// Ah, Al.
struct JpegScan {
  std::vector<int> components{};
  int Ss = 0, Se = 0, Ah = 0, Al = 0;
};

struct JpegOptions {
  int quality = 95;
  bool progressive = false;       // libjpeg's simple progression
  std::vector<JpegScan> scans{};  // a scan script of its own (any encoder's, or none's)
  bool full_chroma = false;       // every component sampled 1 x 1
  int restart_interval = 0;       // MCUs between restart markers; 0: none
  int restart_rows = 0;           // rows of MCUs between restart markers; 0: none
  bool arithmetic = false;        // arithmetic coding instead of Huffman tables
  bool optimize_coding = false;   // Huffman tables made for the picture
  bool float_dct = false;         // the floating-point DCT instead of the integer one
  bool grey = false;              // coded as one grey component, whatever the input
  // Written after the JFIF (or Adobe) segment, then the colour profile in as
  // many segments as it needs.
  std::vector<JpegSegment> segments{};
  std::vector<uint8_t> icc_profile{};
};

// `row(y, out)` writes row y of the picture into `out` (width x channels
// bytes), so that a picture too large to hold is made a row at a time.
// Channels: 1 grey, 3 red, green and blue, 4 CMYK as Adobe writes it.
using JpegRows = std::function<void(int y, uint8_t* out)>;
std::vector<uint8_t> EncodeJpeg(int width, int height, int channels, const JpegRows& rows,
                                const JpegOptions& options = {});
// The same from samples held in rows, top to bottom.
std::vector<uint8_t> EncodeJpeg(int width, int height, int channels,
                                const std::vector<uint8_t>& samples,
                                const JpegOptions& options = {});
// A bitmap's pixels.
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, const JpegOptions& options = {});

// Writes the bitmap as a JPEG file (baseline unless the options say otherwise).
void WriteJpeg(const std::string& path, const TBitmap& bitmap, const JpegOptions& options);
// At the given quality; the segments follow the JFIF one, then the colour
// profile when one is given.
void WriteJpeg(const std::string& path, const TBitmap& bitmap, int quality = 95,
               const std::vector<JpegSegment>& segments = {},
               const std::vector<uint8_t>& icc_profile = {});

// An EXIF APP1 segment whose first directory holds the orientation alone, in
// Motorola or Intel byte order; with a thumbnail (a JPEG file's bytes), a
// second directory that holds it, as a camera's block does.
JpegSegment ExifSegment(int orientation, bool big_endian = true,
                        const std::vector<uint8_t>& thumbnail = {});

// Where the first marker FF `marker` at or after `from` starts; npos when
// there is none.
size_t FindMarker(const std::vector<uint8_t>& file, uint8_t marker, size_t from = 2);
// The file with its last scan repeated `times` more times before its end:
// more scans than any encoder writes, each visiting the whole picture.
std::vector<uint8_t> RepeatLastScan(const std::vector<uint8_t>& file, int times);
// Where each scan (its header and coded data) starts and ends.
std::vector<std::pair<size_t, size_t>> ScanSpans(const std::vector<uint8_t>& file);
// The same with the scan'th scan (from 0) repeated.
std::vector<uint8_t> RepeatScan(const std::vector<uint8_t>& file, size_t scan, int times);
// The file with its frame header claiming width x height pixels.
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> file, int width, int height);

// Adobe RGB (1998) as Little CMS builds it: its primaries, D65 and gamma 2.2;
// the profile of a photo whose colours differ from sRGB's.
std::vector<uint8_t> AdobeRgbProfile();

}  // namespace lumikado::testing
