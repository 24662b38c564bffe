/*
 * Builds JPEG files in memory with libjpeg, and edits finished files at the level of their
 * markers. The three EncodeJpeg overloads each hand Encode a function that yields one row at a
 * time, and WriteJpeg stores the bitmap overload's bytes in a file. ExifSegment assembles an APP1
 * block byte by byte, and FindMarker underlies the scan and frame-header surgery that copies or
 * patches a whole file. AdobeRgbProfile builds a profile with Little CMS for the icc_profile
 * option.
 */
#include "tests/support/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>
#include <lcms2.h>

namespace lumikado::testing {

namespace {

// Row y of the picture, valid until the next call.
using RowPointers = std::function<const uint8_t*(int y)>;

// in_color_space must be set before jpeg_set_defaults, which reads it; the colour space,
// progression, scan and sampling choices come after, overwriting those defaults.
std::vector<uint8_t> Encode(int width, int height, int channels, J_COLOR_SPACE space,
                            const RowPointers& row, const JpegOptions& o) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // libjpeg's own error exit ends the process: a file that cannot be made
  // is a broken test, not a case.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output with malloc and grows it, and sets buffer and size at
  // jpeg_finish_compress, hence the std::free below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = channels;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  if (o.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&c);
  std::vector<jpeg_scan_info> script;
  for (const JpegScan& s : o.scans) {
    if (s.components.empty() || s.components.size() > MAX_COMPS_IN_SCAN)
      throw std::invalid_argument("a scan codes 1 to 4 components");
    jpeg_scan_info info{};
    info.comps_in_scan = static_cast<int>(s.components.size());
    for (size_t i = 0; i < s.components.size(); ++i) info.component_index[i] = s.components[i];
    info.Ss = s.Ss;
    info.Se = s.Se;
    info.Ah = s.Ah;
    info.Al = s.Al;
    script.push_back(info);
  }
  // script outlives jpeg_finish_compress, so libjpeg's pointer into it stays valid; an empty list
  // leaves libjpeg's own scans.
  if (!script.empty()) {
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
  }
  if (o.full_chroma) {
    for (int i = 0; i < c.num_components; ++i)
      c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  c.restart_interval = static_cast<unsigned int>(o.restart_interval);
  // libjpeg computes the interval from restart_in_rows whenever that is non-zero, so it takes over
  // from restart_interval.
  c.restart_in_rows = o.restart_rows;
  c.arith_code = o.arithmetic ? TRUE : FALSE;
  c.optimize_coding = o.optimize_coding ? TRUE : FALSE;
  if (o.float_dct) c.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&c, TRUE);
  // Markers can only be written after jpeg_start_compress and before the first row, which puts
  // them after the JFIF or Adobe segment.
  for (const JpegSegment& s : o.segments)
    jpeg_write_marker(&c, s.marker, s.data.data(), static_cast<unsigned int>(s.data.size()));
  if (!o.icc_profile.empty())
    jpeg_write_icc_profile(&c, o.icc_profile.data(),
                           static_cast<unsigned int>(o.icc_profile.size()));
  while (c.next_scanline < c.image_height) {
    // Each row is used before the next is asked for, since the callback's pointer lasts only until
    // its next call; libjpeg takes a non-const row but only reads it.
    JSAMPROW r = const_cast<JSAMPROW>(row(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

J_COLOR_SPACE SpaceOf(int channels) {
  switch (channels) {
    case 1:
      return JCS_GRAYSCALE;
    case 3:
      return JCS_RGB;
    case 4:
      return JCS_CMYK;
    default:
      throw std::invalid_argument("samples have 1, 3 or 4 channels");
  }
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(int width, int height, int channels, const JpegRows& rows,
                                const JpegOptions& options) {
  // One row of width x channels bytes, reused for every row.
  std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
  return Encode(
      width, height, channels, SpaceOf(channels),
      [&](int y) {
        rows(y, row.data());
        return row.data();
      },
      options);
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int channels,
                                const std::vector<uint8_t>& samples, const JpegOptions& options) {
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  if (samples.size() < stride * static_cast<size_t>(height))
    throw std::invalid_argument("fewer samples than the picture has");
  return Encode(
      width, height, channels, SpaceOf(channels),
      [&](int y) { return samples.data() + stride * static_cast<size_t>(y); }, options);
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, const JpegOptions& options) {
  return Encode(
      bitmap.Width(), bitmap.Height(), 3, JCS_EXT_BGR,
      [&](int y) { return reinterpret_cast<const uint8_t*>(bitmap.ScanLine(y)); }, options);
}

void WriteJpeg(const std::string& path, const TBitmap& bitmap, const JpegOptions& options) {
  const std::vector<uint8_t> bytes = EncodeJpeg(bitmap, options);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteJpeg(const std::string& path, const TBitmap& bitmap, int quality,
               const std::vector<JpegSegment>& segments, const std::vector<uint8_t>& icc_profile) {
  WriteJpeg(path, bitmap,
            JpegOptions{.quality = quality, .segments = segments, .icc_profile = icc_profile});
}

JpegSegment ExifSegment(int orientation, bool big_endian, const std::vector<uint8_t>& thumbnail) {
  std::vector<uint8_t> d = {'E', 'x', 'i', 'f', 0, 0};
  auto put16 = [&](unsigned v) {
    if (big_endian) {
      d.push_back(static_cast<uint8_t>(v >> 8));
      d.push_back(static_cast<uint8_t>(v));
    } else {
      d.push_back(static_cast<uint8_t>(v));
      d.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  // A 32-bit value is written as two 16-bit halves, the high half first in Motorola order.
  auto put32 = [&](unsigned v) {
    put16(big_endian ? v >> 16 : v & 0xFFFF);
    put16(big_endian ? v & 0xFFFF : v >> 16);
  };
  d.push_back(big_endian ? 'M' : 'I');
  d.push_back(big_endian ? 'M' : 'I');
  put16(42);
  put32(8);       // the first directory follows the header
  put16(1);       // one entry:
  put16(0x0112);  // orientation,
  put16(3);       // SHORT,
  put32(1);       // one value,
  put16(static_cast<unsigned>(orientation));
  put16(0);  // padding of the value field
  if (thumbnail.empty()) {
    put32(0);  // no next directory
    return JpegSegment{0xE1, d};
  }
  // The second directory, right after the first (offsets count from the
  // TIFF header, 6 bytes in): where the thumbnail is and how long.
  put32(26);
  put16(2);
  put16(0x0201);  // JPEGInterchangeFormat
  put16(4);       // LONG
  put32(1);
  // The second directory takes 2 + 24 + 4 = 30 bytes, so the thumbnail starts at 26 + 30 = 56.
  put32(26 + 2 + 2 * 12 + 4);  // the bytes after this directory
  put16(0x0202);               // JPEGInterchangeFormatLength
  put16(4);
  put32(1);
  put32(static_cast<unsigned>(thumbnail.size()));
  put32(0);  // no next directory
  d.insert(d.end(), thumbnail.begin(), thumbnail.end());
  return JpegSegment{0xE1, d};
}

size_t FindMarker(const std::vector<uint8_t>& file, uint8_t marker, size_t from) {
  // Bytes are matched in pairs without following segment lengths; coded data writes a data FF as
  // FF 00, so it never matches.
  for (size_t i = from; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == marker) return i;
  return std::string::npos;
}

std::vector<uint8_t> RepeatLastScan(const std::vector<uint8_t>& file, int times) {
  size_t last = std::string::npos;
  for (size_t i = FindMarker(file, 0xDA); i != std::string::npos; i = FindMarker(file, 0xDA, i + 2))
    last = i;
  if (last == std::string::npos || file.size() < 4 || file[file.size() - 2] != 0xFF ||
      file.back() != 0xD9)
    throw std::invalid_argument("not a whole JPEG file");
  const auto eoi = file.end() - 2;
  // Everything up to the EOI, then the last scan `times` more times, then a new EOI; times 0 gives
  // the file back unchanged.
  std::vector<uint8_t> out(file.begin(), eoi);
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), file.begin() + static_cast<long>(last), eoi);
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

std::vector<std::pair<size_t, size_t>> ScanSpans(const std::vector<uint8_t>& file) {
  std::vector<std::pair<size_t, size_t>> scans;
  for (size_t i = FindMarker(file, 0xDA); i != std::string::npos;) {
    // The SOS length counts its own two bytes, so coded data starts at i + 2 + length, at i + 14
    // for a length of 12.
    size_t end = i + 2 + (size_t{file.at(i + 2)} << 8 | file.at(i + 3));
    // Coded data runs to the next FF followed neither by 00 nor by D0..D7, so restart markers stay
    // inside the span.
    while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0 &&
                                      (file[end + 1] < 0xD0 || file[end + 1] > 0xD7)))
      ++end;
    scans.emplace_back(i, end);
    i = FindMarker(file, 0xDA, end);
  }
  return scans;
}

std::vector<uint8_t> RepeatScan(const std::vector<uint8_t>& file, size_t scan, int times) {
  const auto [from, to] = ScanSpans(file).at(scan);
  // The final two bytes are dropped as the EOI and written again after the copies.
  std::vector<uint8_t> out(file.begin(), file.end() - 2);
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), file.begin() + static_cast<long>(from),
               file.begin() + static_cast<long>(to));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

std::vector<uint8_t> ClaimSize(std::vector<uint8_t> file, int width, int height) {
  size_t sof = std::string::npos;
  for (uint8_t m : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA})
    if (sof == std::string::npos) sof = FindMarker(file, m);
  if (sof == std::string::npos || sof + 9 > file.size())
    throw std::invalid_argument("no frame header");
  // After FF Cn come a 2-byte length and a 1-byte precision, so the big-endian height sits at sof
  // + 5 and the width at sof + 7, each keeping its low 16 bits.
  file[sof + 5] = static_cast<uint8_t>(height >> 8);
  file[sof + 6] = static_cast<uint8_t>(height);
  file[sof + 7] = static_cast<uint8_t>(width >> 8);
  file[sof + 8] = static_cast<uint8_t>(width);
  return file;
}

std::vector<uint8_t> AdobeRgbProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // One curve serves all three channels and is freed once, after the profile is built.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number size = 0;
  // The first save, with no buffer, only reports the size; the second fills a buffer of that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace lumikado::testing
