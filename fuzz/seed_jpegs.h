// Tiny JPEG files of every kind the loader must handle, made with libjpeg:
// the fuzzers' seed corpus and the files the window fuzzer opens and drops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumikado::fuzz {

enum class SeedKind {
  kBaseline,     // colour, 2 x 2 luma sampling
  kProgressive,  // colour, several scans
  kGrey,         // one component
  kCmyk,         // four components with an Adobe marker
  kRestart,      // a restart marker after every MCU
  kExif,         // an APP1 block with a small EXIF orientation entry
  kArithmetic,   // arithmetic coding instead of Huffman tables
  kFullChroma,   // colour, 1 x 1 sampling
  kMetadata,     // empty APP1, APP2 and comment segments, EXIF, an ICC profile in two chunks
  kArithmeticProgressive,  // arithmetic coding, several scans
};

struct SeedJpeg {
  std::string name;
  SeedKind kind;
};

// Every kind, with the file name the corpus uses for it.
const std::vector<SeedJpeg>& SeedJpegs();

// A w x h picture of the given kind with a smooth pattern that shows its
// orientation, at quality 75.
std::vector<uint8_t> EncodeSeedJpeg(SeedKind kind, int w, int h);

}  // namespace lumikado::fuzz
