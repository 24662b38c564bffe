// The bytes of a JPEG file as the decoder reads them: where the image ends,
// the source that hands them to libjpeg, and the metadata segments kept on
// the way. Used by platform/jpeg.cpp only (and by the tests and fuzzers that
// check it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>

#include "platform/longwork.h"

namespace lumikado {

// Finds the end of the image in a file read piece by piece: walks the marker
// segments by their lengths and the coded data of each scan to the next
// marker, as libjpeg does, so that nothing after the end-of-image marker
// (padding, a second picture, a whole disk image) has to be read.
class TJpegEndFinder {
 public:
  // Walks on over `bytes`, the file's first bytes so far (each call a longer
  // piece of the same file). Returns the length of the image up to and with
  // its end-of-image marker once it is known, else 0.
  size_t Advance(std::span<const uint8_t> bytes);
  // The file does not start as a JPEG file does: no need to read further,
  // the decoder refuses it by its first two bytes.
  bool NotJpeg() const { return mode_ == Mode::kNotJpeg; }
  // The scans met so far.
  int64_t Scans() const { return scans_; }

 private:
  enum class Mode { kStart, kMarkers, kData, kEnd, kNotJpeg };
  Mode mode_ = Mode::kStart;
  size_t pos_ = 0;
  int64_t scans_ = 0;
};

// The chunks of an ICC profile (APP2 segments "ICC_PROFILE\0", sequence
// number, count, data), joined under the rules of libjpeg's
// jpeg_read_icc_profile: all chunks agree on the count, each number from 1
// to the count appears once, and the data are not empty; otherwise there is
// no profile. Memory stays within 255 chunks however many segments come.
class TIccChunks {
 public:
  // The data of one APP2 segment, from its identifier on.
  void Add(const uint8_t* data, size_t size);
  std::vector<uint8_t> Profile() const;

 private:
  int count_ = 0;
  bool broken_ = false;
  std::vector<std::vector<uint8_t>> chunks_;
  std::vector<bool> seen_;
};

// The file's bytes for libjpeg, a piece at a time: every piece and every
// application or comment segment asks the progress whether to stop, so a
// cancel reaches every stage of a decode, the header included. Application
// segments are read by a handler of our own that keeps only what the
// program uses (the first EXIF block, the colour profile, XMP and IPTC), in
// one pass over the file however many segments it holds.
struct TJpegSource {
  jpeg_source_mgr pub{};  // first: libjpeg's source pointer is this object

  std::span<const uint8_t> data;
  size_t next = 0;  // the first byte not yet handed out
  TProgress* progress = nullptr;
  // The file ended before its end-of-image marker: libjpeg got an inserted
  // one instead, and decodes what was missing as empty.
  bool ran_dry = false;
  bool cancelled = false;  // the progress said stop; libjpeg was left through its error exit

  // With keep_metadata, the first APP1 segment holding EXIF and the
  // chunks of the ICC profile are kept, and so are the first standard XMP
  // APP1, every extended XMP APP1 and every Photoshop APP13 (IPTC) while
  // they stay within kMetadataCapBytes together; those past it are named in
  // left_out (TMetadataPart bits).
  bool keep_metadata = false;
  bool has_exif = false;
  std::vector<uint8_t> exif;
  TIccChunks icc;
  std::vector<uint8_t> xmp;
  std::vector<std::vector<uint8_t>> xmp_extended;
  std::vector<std::vector<uint8_t>> app13;
  size_t kept_bytes = 0;
  uint32_t left_out = 0;

  // Makes this the source of the decompressor and installs the segment
  // handlers. An empty file fails at the first read, as libjpeg's own
  // sources fail it (JERR_INPUT_EMPTY).
  void Attach(j_decompress_ptr cinfo, std::span<const uint8_t> bytes, TProgress* poll, bool keep);
  // Leaves libjpeg through its error exit when the progress says stop.
  void Poll(j_decompress_ptr cinfo);
};

// What the user is told, below "JPEG エラー #%d", when libjpeg refuses a
// file: what is wrong with it in plain words, and what can be done. `cinfo`
// is the decompressor as the error left it, `ran_dry` whether the file
// ended early, `file` the file's first bytes.
std::string ExplainDecodeError(const jpeg_decompress_struct& cinfo, bool ran_dry,
                               std::span<const uint8_t> file);

}  // namespace lumikado
