#include "platform/metadata.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exiv2/exiv2.hpp>
// libjpeg needs <cstdio> first.
#include <jpeglib.h>

#include <mutex>
#include <string>
#include <string_view>

#include "platform/exif.h"

namespace lumikado {

namespace {

constexpr std::string_view kExifId{"Exif\0\0", 6};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
// The largest data a segment can hold after its length field.
constexpr size_t kSegmentData = 65533;
// Cameras write a thumbnail of 160 x 120 at most.
constexpr int32_t kThumbSide = 160;

// exiv2's XMP toolkit is started once, and its messages about bad blocks go
// nowhere (a bad block is left out and the user told).
void StartExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

bool StartsWith(const std::vector<uint8_t>& data, std::string_view id) {
  return data.size() >= id.size() && std::memcmp(data.data(), id.data(), id.size()) == 0;
}

std::string ExifTime(const std::tm& t) {
  char text[64];
  return {text, std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &t)};
}

// "+09:00": the offset from UTC of local time at t.
std::string UtcOffset(const std::tm& t) {
  const long seconds = t.tm_gmtoff;
  const int minutes = static_cast<int>(std::min(std::labs(seconds), 86400L) / 60);
  char text[64];
  std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

std::string XmpTime(const std::tm& t) {
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t)) +
         UtcOffset(t);
}

// A small copy of the picture, at most kThumbSide on its long side: each
// pixel the mean of a 4 x 4 grid of samples of its area, which is enough for
// a thumbnail and costs the same at any picture size.
TBitmap Thumbnail(const TBitmap& picture) {
  const int32_t w = picture.Width(), h = picture.Height();
  const int32_t long_side = std::max(w, h);
  const int32_t tw =
      long_side <= kThumbSide ? w : std::max(1, (w * kThumbSide + long_side / 2) / long_side);
  const int32_t th =
      long_side <= kThumbSide ? h : std::max(1, (h * kThumbSide + long_side / 2) / long_side);
  TBitmap thumb;
  thumb.AllocateUninitialized(tw, th);
  constexpr int kGrid = 4;
  for (int32_t y = 0; y < th; ++y) {
    TTriple* out = thumb.ScanLine(y);
    const TTriple* rows[kGrid];
    for (int j = 0; j < kGrid; ++j)
      rows[j] = picture.ScanLine(
          static_cast<int32_t>((int64_t{y} * kGrid + j) * h / (int64_t{th} * kGrid)));
    for (int32_t x = 0; x < tw; ++x) {
      unsigned b = 0, g = 0, r = 0;
      for (const TTriple* row : rows) {
        for (int i = 0; i < kGrid; ++i) {
          const TTriple p = row[(int64_t{x} * kGrid + i) * w / (int64_t{tw} * kGrid)];
          b += p.B;
          g += p.G;
          r += p.R;
        }
      }
      constexpr unsigned kSamples = kGrid * kGrid;
      out[x] = {static_cast<uint8_t>((b + kSamples / 2) / kSamples),
                static_cast<uint8_t>((g + kSamples / 2) / kSamples),
                static_cast<uint8_t>((r + kSamples / 2) / kSamples)};
    }
  }
  return thumb;
}

struct ThumbError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void LeaveThumb(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ThumbError*>(cinfo->err)->jump, 1);
}

// Encodes the thumbnail into libjpeg's memory block; false after an error.
// Kept free of C++ objects with destructors between setjmp and longjmp.
bool EncodeThumb(jpeg_compress_struct& c, ThumbError& err, const TBitmap& thumb, int quality,
                 unsigned char** out, unsigned long* size) {
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = LeaveThumb;
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, out, size);
  c.image_width = static_cast<JDIMENSION>(thumb.Width());
  c.image_height = static_cast<JDIMENSION>(thumb.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.write_JFIF_header = FALSE;  // EXIF's thumbnail has none
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    auto* row = reinterpret_cast<JSAMPROW>(
        const_cast<TTriple*>(thumb.ScanLine(static_cast<int32_t>(c.next_scanline))));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

// The thumbnail as EXIF holds it: a JPEG file without the JFIF header, at
// the best quality that fits in `room` bytes when it can (the old
// thumbnail's place, so that nothing else in the block has to move).
std::vector<uint8_t> ThumbnailJpeg(const TBitmap& picture, size_t room) {
  const TBitmap thumb = Thumbnail(picture);
  std::vector<uint8_t> best;
  for (int quality : {90, 75, 60, 45, 30}) {
    jpeg_compress_struct c{};
    ThumbError err{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = EncodeThumb(c, err, thumb, quality, &out, &size);
    if (ok && (best.empty() || size <= room)) best.assign(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    if (!ok || best.size() <= room) break;
  }
  return best;
}

// Sets an EXIF size field as its type allows: a SHORT that cannot hold the
// value becomes a LONG.
void SetExifSize(Exiv2::ExifData& exif, const char* key, int32_t value) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return;
  if (it->typeId() == Exiv2::unsignedShort && value <= 0xFFFF)
    *it = static_cast<uint16_t>(value);
  else
    *it = static_cast<uint32_t>(value);
}

void EraseGroup(Exiv2::ExifData& exif, std::string_view group) {
  for (auto it = exif.begin(); it != exif.end();) {
    if (it->groupName() == group)
      it = exif.erase(it);
    else
      ++it;
  }
}

// The EXIF block made true of the picture; empty when it cannot be read.
std::vector<uint8_t> FixExif(const std::vector<uint8_t>& block, const TBitmap& picture,
                             bool drop_location, const std::tm& now, TMetadataWrite& out) {
  if (block.size() <= kExifId.size()) return {};
  const uint8_t* tiff = block.data() + kExifId.size();
  const auto tiff_size = static_cast<uint32_t>(block.size() - kExifId.size());
  Exiv2::ExifData exif;
  const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, tiff, tiff_size);
  if (exif.empty()) return {};
  for (const char* key : {"Exif.Image.Orientation", "Exif.Thumbnail.Orientation"}) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) *it = static_cast<uint16_t>(1);
  }
  SetExifSize(exif, "Exif.Photo.PixelXDimension", picture.Width());
  SetExifSize(exif, "Exif.Photo.PixelYDimension", picture.Height());
  SetExifSize(exif, "Exif.Image.ImageWidth", picture.Width());
  SetExifSize(exif, "Exif.Image.ImageLength", picture.Height());
  // Set only where the camera wrote it: a new tag would move the block's
  // contents, and maker notes whose offsets are already off would then
  // lose their data.
  auto date = exif.findKey(Exiv2::ExifKey("Exif.Image.DateTime"));
  if (date != exif.end()) date->setValue(ExifTime(now));
  auto offset = exif.findKey(Exiv2::ExifKey("Exif.Photo.OffsetTime"));
  if (offset != exif.end()) offset->setValue(UtcOffset(now));
  if (drop_location) {
    EraseGroup(exif, "GPSInfo");
    auto gps = exif.findKey(Exiv2::ExifKey("Exif.Image.GPSTag"));
    if (gps != exif.end()) exif.erase(gps);
  }
  // Print resolution for a file without a JFIF density.
  if (!out.has_density) {
    auto xres = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    auto yres = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    if (xres != exif.end() && yres != exif.end() && xres->count() > 0 && yres->count() > 0) {
      const float x = xres->toFloat(), y = yres->toFloat();
      const long u = unit != exif.end() && unit->count() > 0 ? unit->toLong() : 2;
      if (x >= 1 && x <= 65535 && y >= 1 && y <= 65535 && (u == 2 || u == 3)) {
        out.has_density = true;
        out.density_unit = static_cast<uint8_t>(u - 1);
        out.x_density = static_cast<uint16_t>(std::lround(x));
        out.y_density = static_cast<uint16_t>(std::lround(y));
      }
    }
  }
  // The old thumbnail shows the picture before its trims and turns: a new
  // one replaces it, or none when it would not fit.
  Exiv2::ExifThumb thumb(exif);
  const bool had_thumb =
      exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormat")) != exif.end();
  if (had_thumb) {
    auto length = exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormatLength"));
    const long room = length != exif.end() && length->count() > 0 ? length->toLong() : 0;
    const std::vector<uint8_t> small =
        ThumbnailJpeg(picture, static_cast<size_t>(std::max(room, 0L)));
    if (small.empty())
      thumb.erase();
    else
      thumb.setJpegThumbnail(small.data(), static_cast<long>(small.size()));
  }
  // Where the changes fit in place, exiv2 patches the block it is given
  // (every other byte, maker notes included, stays where it was) and leaves
  // the blob empty; otherwise it writes the block anew into the blob.
  auto encode = [&] {
    Exiv2::Blob blob(tiff, tiff + tiff_size);
    Exiv2::Blob patched;
    if (Exiv2::ExifParser::encode(patched, blob.data(), tiff_size, order, exif) ==
        Exiv2::wmIntrusive)
      return patched;
    return blob;
  };
  Exiv2::Blob blob = encode();
  if (blob.size() + kExifId.size() > kSegmentData && had_thumb) {
    thumb.erase();
    blob = encode();
  }
  if (blob.empty() || blob.size() + kExifId.size() > kSegmentData) return {};
  std::vector<uint8_t> fixed(kExifId.begin(), kExifId.end());
  fixed.insert(fixed.end(), blob.begin(), blob.end());
  // Read back as opening reads it: a block that would still turn the
  // upright picture (an orientation exiv2 did not see) is left out.
  if (ExifOrientation(fixed.data(), fixed.size()) != 1) return {};
  return fixed;
}

bool IsXmpLocation(const std::string& key) {
  static constexpr std::string_view kPrefixes[] = {"Xmp.exif.GPS",
                                                   "Xmp.exifEX.GPS",
                                                   "Xmp.photoshop.City",
                                                   "Xmp.photoshop.State",
                                                   "Xmp.photoshop.Country",
                                                   "Xmp.iptc.Location",
                                                   "Xmp.iptc.CountryCode",
                                                   "Xmp.iptcExt.Location",
                                                   "Xmp.iptcExt.City",
                                                   "Xmp.iptcExt.Country",
                                                   "Xmp.iptcExt.ProvinceState",
                                                   "Xmp.iptcExt.Sublocation",
                                                   "Xmp.iptcExt.WorldRegion"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](std::string_view p) { return key.starts_with(p); });
}

// The standard XMP packet made true of the picture: unchanged when nothing
// in it needs a change, empty when it cannot be read.
std::vector<uint8_t> FixXmp(const std::vector<uint8_t>& block, const TBitmap& picture,
                            bool drop_location, const std::tm& now) {
  const std::string packet(block.begin() + static_cast<long>(kXmpId.size()), block.end());
  Exiv2::XmpData xmp;
  if (Exiv2::XmpParser::decode(xmp, packet) != 0) {
    // A packet the toolkit cannot read is written as it is when it names
    // nothing a save changes.
    for (const char* word : {"Orientation", "Dimension", "ImageWidth", "ImageLength", "Thumbnails"})
      if (packet.find(word) != std::string::npos) return {};
    if (drop_location) {
      for (const char* word : {"GPS", "City", "State", "Country", "Location"})
        if (packet.find(word) != std::string::npos) return {};
    }
    return block;
  }
  bool changed = false;
  auto set = [&](const char* key, const std::string& value) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end() || it->toString() == value) return;
    it->setValue(value);
    changed = true;
  };
  set("Xmp.tiff.Orientation", "1");
  set("Xmp.exif.PixelXDimension", std::to_string(picture.Width()));
  set("Xmp.exif.PixelYDimension", std::to_string(picture.Height()));
  set("Xmp.tiff.ImageWidth", std::to_string(picture.Width()));
  set("Xmp.tiff.ImageLength", std::to_string(picture.Height()));
  set("Xmp.xmp.ModifyDate", XmpTime(now));
  for (auto it = xmp.begin(); it != xmp.end();) {
    // An XMP thumbnail shows the picture as it was.
    if (it->key().starts_with("Xmp.xmp.Thumbnails") ||
        (drop_location && IsXmpLocation(it->key()))) {
      it = xmp.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (!changed) return block;
  std::string encoded;
  if (Exiv2::XmpParser::encode(encoded, xmp, Exiv2::XmpParser::useCompactFormat, 0) != 0) return {};
  if (encoded.size() + kXmpId.size() > kSegmentData) return {};
  // Sized once and copied into: growing a vector made from the identifier
  // alone is what GCC 12 mistakes for a copy out of bounds once inlined.
  std::vector<uint8_t> fixed(kXmpId.size() + encoded.size());
  std::copy(kXmpId.begin(), kXmpId.end(), fixed.begin());
  std::copy(encoded.begin(), encoded.end(), fixed.begin() + static_cast<ptrdiff_t>(kXmpId.size()));
  return fixed;
}

// APP13 without the IPTC place fields; the other resources stay as they were.
// Empty when the block cannot be read.
std::vector<std::vector<uint8_t>> DropIptcLocation(const std::vector<std::vector<uint8_t>>& app13) {
  static constexpr std::string_view kPsId{"Photoshop 3.0\0", 14};
  Exiv2::Blob ps;
  for (const auto& s : app13) {
    if (!StartsWith(s, kPsId)) continue;
    ps.insert(ps.end(), s.begin() + static_cast<long>(kPsId.size()), s.end());
  }
  if (ps.empty()) return app13;
  const Exiv2::byte* record = nullptr;
  uint32_t header = 0, size = 0;
  if (Exiv2::Photoshop::locateIptcIrb(ps.data(), static_cast<long>(ps.size()), &record, &header,
                                      &size) != 0)
    return app13;  // no IPTC in it
  Exiv2::IptcData iptc;
  if (Exiv2::IptcParser::decode(iptc, record + header, size) != 0) return {};
  for (auto it = iptc.begin(); it != iptc.end();) {
    switch (it->tag()) {
      case Exiv2::IptcDataSets::LocationCode:
      case Exiv2::IptcDataSets::LocationName:
      case Exiv2::IptcDataSets::City:
      case Exiv2::IptcDataSets::SubLocation:
      case Exiv2::IptcDataSets::ProvinceState:
      case Exiv2::IptcDataSets::CountryCode:
      case Exiv2::IptcDataSets::CountryName:
        if (it->record() == Exiv2::IptcDataSets::application2) {
          it = iptc.erase(it);
          continue;
        }
        break;
      default:
        break;
    }
    ++it;
  }
  const Exiv2::DataBuf changed =
      Exiv2::Photoshop::setIptcIrb(ps.data(), static_cast<long>(ps.size()), iptc);
  std::vector<std::vector<uint8_t>> out;
  const size_t piece = kSegmentData - kPsId.size();
  for (long at = 0; at < changed.size_; at += static_cast<long>(piece)) {
    std::vector<uint8_t> s(kPsId.begin(), kPsId.end());
    const long n = std::min<long>(static_cast<long>(piece), changed.size_ - at);
    s.insert(s.end(), changed.pData_ + at, changed.pData_ + at + n);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

uint32_t IccColourSpace(const std::vector<uint8_t>& profile) {
  if (profile.size() < 20) return 0;
  return uint32_t{profile[16]} << 24 | uint32_t{profile[17]} << 16 | uint32_t{profile[18]} << 8 |
         profile[19];
}

TMetadataWrite PrepareMetadata(const TPhotoMetadata& meta, const TBitmap& picture,
                               bool drop_location, std::time_t now) {
  TMetadataWrite out;
  out.left_out = meta.left_out;
  out.has_density = meta.has_density;
  out.density_unit = meta.density_unit;
  out.x_density = meta.x_density;
  out.y_density = meta.y_density;
  if (meta.exif.empty() && meta.xmp.empty() && meta.xmp_extended.empty() && meta.app13.empty())
    return out;
  StartExiv2();
  std::tm local{};
  localtime_r(&now, &local);
  auto guarded = [&](TMetadataPart part, auto&& fix) {
    try {
      fix();
    } catch (...) {  // exiv2 raises on blocks it cannot read: left out, never the save
      out.left_out |= part;
    }
  };
  if (!meta.exif.empty()) {
    guarded(kMetaExif, [&] {
      std::vector<uint8_t> exif = FixExif(meta.exif, picture, drop_location, local, out);
      if (exif.empty()) {
        out.left_out |= kMetaExif;
        return;
      }
      out.segments.push_back({0xE1, std::move(exif)});
    });
  }
  if (!meta.xmp.empty()) {
    guarded(kMetaXmp, [&] {
      std::vector<uint8_t> xmp = FixXmp(meta.xmp, picture, drop_location, local);
      if (xmp.empty()) {
        out.left_out |= kMetaXmp;
        return;
      }
      out.segments.push_back({0xE1, std::move(xmp)});
      // The extended packet belongs to the standard one.
      for (const auto& s : meta.xmp_extended) out.segments.push_back({0xE1, s});
    });
  }
  if (!meta.app13.empty()) {
    guarded(kMetaIptc, [&] {
      std::vector<std::vector<uint8_t>> app13 =
          drop_location ? DropIptcLocation(meta.app13) : meta.app13;
      if (app13.empty()) {
        out.left_out |= kMetaIptc;
        return;
      }
      for (auto& s : app13) out.segments.push_back({0xED, std::move(s)});
    });
  }
  return out;
}

}  // namespace lumikado
