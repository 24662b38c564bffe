#include "platform/jpeg_stream.h"

// libjpeg's message codes and the macros that raise them.
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/metadata.h"

namespace lumikado {

namespace {

// Marker codes (the byte after 0xFF).
constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
constexpr bool IsRestart(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// libjpeg gets the file in pieces of this size; each piece asks the progress
// whether to stop. Large enough that libjpeg's fast Huffman path, which
// needs a few kilobytes ahead, almost never falls back at a piece's end.
constexpr size_t kPieceBytes = size_t{1} << 20;

const JOCTET kInsertedEnd[2] = {0xFF, kEoi};

TJpegSource& SourceOf(j_decompress_ptr cinfo) {
  return *reinterpret_cast<TJpegSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr /*cinfo*/) {}
void TermSource(j_decompress_ptr /*cinfo*/) {}

boolean FillInput(j_decompress_ptr cinfo) {
  TJpegSource& s = SourceOf(cinfo);
  s.Poll(cinfo);
  if (s.next < s.data.size()) {
    const size_t n = std::min(kPieceBytes, s.data.size() - s.next);
    s.pub.next_input_byte = s.data.data() + s.next;
    s.pub.bytes_in_buffer = n;
    s.next += n;
    return TRUE;
  }
  if (s.data.empty()) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  // The file ends early. As libjpeg's own sources do, an end-of-image marker
  // stands in for the rest, so the decoder finishes with what it has.
  WARNMS(cinfo, JWRN_JPEG_EOF);
  s.ran_dry = true;
  s.pub.next_input_byte = kInsertedEnd;
  s.pub.bytes_in_buffer = sizeof kInsertedEnd;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long num_bytes) {
  TJpegSource& s = SourceOf(cinfo);
  auto left = static_cast<size_t>(std::max(num_bytes, 0L));
  // Past the end the inserted marker stays to be read.
  if (s.ran_dry) return;
  while (left > s.pub.bytes_in_buffer) {
    left -= s.pub.bytes_in_buffer;
    s.pub.bytes_in_buffer = 0;
    FillInput(cinfo);
    if (s.ran_dry) return;
  }
  s.pub.next_input_byte += left;
  s.pub.bytes_in_buffer -= left;
}

int ReadByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) FillInput(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// The length of the segment after its length field; a length below 2 is
// bogus and stands for nothing, as libjpeg reads it.
long SegmentLength(j_decompress_ptr cinfo) {
  long length = static_cast<long>(ReadByte(cinfo)) << 8;
  length |= ReadByte(cinfo);
  return length - 2;
}

// Copies the next `size` bytes into `out`, piece by piece.
void ReadInto(j_decompress_ptr cinfo, std::vector<uint8_t>& out, size_t size) {
  TJpegSource& s = SourceOf(cinfo);
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    if (s.pub.bytes_in_buffer == 0 && !s.ran_dry) FillInput(cinfo);
    if (s.ran_dry) {
      out.resize(done);  // cut off: what arrived; the inserted marker stays to be read
      return;
    }
    const size_t n = std::min(size - done, s.pub.bytes_in_buffer);
    std::memcpy(out.data() + done, s.pub.next_input_byte, n);
    s.pub.next_input_byte += n;
    s.pub.bytes_in_buffer -= n;
    done += n;
  }
}

// Every segment the program has no use for: skipped whole, after a look at
// the progress.
boolean SkipSegment(j_decompress_ptr cinfo) {
  SourceOf(cinfo).Poll(cinfo);
  SkipInput(cinfo, SegmentLength(cinfo));
  return TRUE;
}

bool HasId(const std::vector<uint8_t>& segment, std::string_view id) {
  return segment.size() > id.size() && std::memcmp(segment.data(), id.data(), id.size()) == 0;
}

// A block kept within the cap, or named as left out.
void KeepWithinCap(TJpegSource& s, std::vector<uint8_t>& to, std::vector<uint8_t>& segment,
                   uint32_t part) {
  if (s.kept_bytes + segment.size() > kMetadataCapBytes) {
    s.left_out |= part;
    return;
  }
  s.kept_bytes += segment.size();
  to = std::move(segment);
}

// APP1, APP2 and APP13: the first EXIF block, the chunks of the colour
// profile, XMP and IPTC are kept, everything else is skipped.
boolean ReadMetadataSegment(j_decompress_ptr cinfo) {
  TJpegSource& s = SourceOf(cinfo);
  s.Poll(cinfo);
  const int marker = cinfo->unread_marker;
  const long length = SegmentLength(cinfo);
  if (!s.keep_metadata || length <= 0) {
    SkipInput(cinfo, length);
    return TRUE;
  }
  static constexpr std::string_view kExif{"Exif\0", 5};
  static constexpr std::string_view kIcc{"ICC_PROFILE\0", 12};
  static constexpr std::string_view kXmp{"http://ns.adobe.com/xap/1.0/\0", 29};
  static constexpr std::string_view kXmpExtension{"http://ns.adobe.com/xmp/extension/\0", 35};
  static constexpr std::string_view kPhotoshop{"Photoshop 3.0\0", 14};
  std::vector<uint8_t> segment;
  ReadInto(cinfo, segment, static_cast<size_t>(length));
  if (marker == JPEG_APP0 + 1) {
    if (!s.has_exif && segment.size() >= 6 && HasId(segment, kExif)) {
      s.exif = std::move(segment);
      s.has_exif = true;
    } else if (s.xmp.empty() && HasId(segment, kXmp)) {
      KeepWithinCap(s, s.xmp, segment, kMetaXmp);
    } else if (HasId(segment, kXmpExtension)) {
      KeepWithinCap(s, s.xmp_extended.emplace_back(), segment, kMetaXmp);
      if (s.xmp_extended.back().empty()) s.xmp_extended.pop_back();
    }
  } else if (marker == JPEG_APP0 + 13) {
    if (HasId(segment, kPhotoshop)) {
      KeepWithinCap(s, s.app13.emplace_back(), segment, kMetaIptc);
      if (s.app13.back().empty()) s.app13.pop_back();
    }
  } else if (segment.size() >= 14 && HasId(segment, kIcc)) {
    s.icc.Add(segment.data(), segment.size());
  }
  return TRUE;
}

}  // namespace

size_t TJpegEndFinder::Advance(std::span<const uint8_t> b) {
  const size_t n = b.size();
  // Moves pos_ to the next 0xFF at or after it; false when there is none yet.
  auto to_next_ff = [&] {
    if (pos_ >= n) return false;
    if (b[pos_] == 0xFF) return true;
    const void* ff = std::memchr(b.data() + pos_, 0xFF, n - pos_);
    pos_ = ff ? static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data()) : n;
    return ff != nullptr;
  };
  for (;;) {
    switch (mode_) {
      case Mode::kEnd:
        return pos_;
      case Mode::kNotJpeg:
        return 0;
      case Mode::kStart:
        if (n >= 1 && b[0] != 0xFF) mode_ = Mode::kNotJpeg;
        if (n < 2 || mode_ == Mode::kNotJpeg) return 0;
        if (b[1] != kSoi) {
          mode_ = Mode::kNotJpeg;
          return 0;
        }
        pos_ = 2;
        mode_ = Mode::kMarkers;
        break;
      case Mode::kMarkers: {
        // Bytes before the next 0xFF are garbage that libjpeg skips too.
        if (!to_next_ff() || pos_ + 1 >= n) return 0;
        const uint8_t code = b[pos_ + 1];
        if (code == 0xFF) {  // a fill byte before the marker
          ++pos_;
        } else if (code == kEoi) {
          pos_ += 2;
          mode_ = Mode::kEnd;
        } else if (code == 0 || code == kSoi || code == kTem || IsRestart(code)) {
          pos_ += 2;  // a stuffed zero outside coded data, or a marker without a length field
        } else {
          if (pos_ + 3 >= n) return 0;
          const size_t length = size_t{b[pos_ + 2]} << 8 | b[pos_ + 3];
          pos_ += 2 + std::max<size_t>(length, 2);
          if (code == kSos) {
            mode_ = Mode::kData;
            ++scans_;
          }
        }
        break;
      }
      case Mode::kData: {
        // Coded data runs to the first marker that is neither a stuffed
        // zero nor a restart marker.
        if (!to_next_ff() || pos_ + 1 >= n) return 0;
        const uint8_t code = b[pos_ + 1];
        if (code == 0 || IsRestart(code)) {
          pos_ += 2;
        } else if (code == 0xFF) {
          ++pos_;
        } else {
          mode_ = Mode::kMarkers;
        }
        break;
      }
    }
  }
}

void TIccChunks::Add(const uint8_t* data, size_t size) {
  if (broken_ || size < 14) return;
  const int number = data[12], count = data[13];
  if (count_ == 0) {
    count_ = count;
    chunks_.assign(static_cast<size_t>(count) + 1, {});
    seen_.assign(static_cast<size_t>(count) + 1, false);
  } else if (count != count_) {
    broken_ = true;
  }
  if (number == 0 || number > count_ || seen_[static_cast<size_t>(number)]) broken_ = true;
  if (broken_) {
    chunks_.clear();  // nothing of it is used
    return;
  }
  seen_[static_cast<size_t>(number)] = true;
  chunks_[static_cast<size_t>(number)].assign(data + 14, data + size);
}

std::vector<uint8_t> TIccChunks::Profile() const {
  if (broken_ || count_ == 0) return {};
  std::vector<uint8_t> profile;
  for (int i = 1; i <= count_; ++i) {
    if (!seen_[static_cast<size_t>(i)]) return {};
    profile.insert(profile.end(), chunks_[static_cast<size_t>(i)].begin(),
                   chunks_[static_cast<size_t>(i)].end());
  }
  return profile;
}

void TJpegSource::Attach(j_decompress_ptr cinfo, std::span<const uint8_t> bytes, TProgress* poll,
                         bool keep) {
  data = bytes;
  next = 0;
  progress = poll;
  keep_metadata = keep;
  pub.init_source = InitSource;
  pub.fill_input_buffer = FillInput;
  pub.skip_input_data = SkipInput;
  pub.resync_to_restart = jpeg_resync_to_restart;
  pub.term_source = TermSource;
  pub.next_input_byte = nullptr;
  pub.bytes_in_buffer = 0;
  cinfo->src = &pub;
  // APP0 (JFIF) and APP14 (Adobe, which says how CMYK is stored) stay with
  // libjpeg; their reading is short and linear.
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, ReadMetadataSegment);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, ReadMetadataSegment);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 13, ReadMetadataSegment);
  for (int n = 3; n <= 15; ++n) {
    if (n != 13 && n != 14) jpeg_set_marker_processor(cinfo, JPEG_APP0 + n, SkipSegment);
  }
  jpeg_set_marker_processor(cinfo, JPEG_COM, SkipSegment);
}

void TJpegSource::Poll(j_decompress_ptr cinfo) {
  if (progress && progress->Stopping()) {
    cancelled = true;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
}

}  // namespace lumikado
