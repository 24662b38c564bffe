#include "platform/exif.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumikado {

int ExifOrientation(const uint8_t* data, size_t size) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  // An APP1 segment holds at most 65533 bytes; anything else is not one.
  if (!data || size < sizeof kHeader || size > 0xFFFF) return 1;
  if (std::memcmp(data, kHeader, sizeof kHeader) != 0) return 1;
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), exif_data_unref);
  if (!exif) return 1;
  // Read only: no entries made up for missing ones.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  // The orientation of the main picture lives in the first directory; the
  // thumbnail's directory may hold its own.
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || entry->components < 1 || !entry->data) return 1;
  // Some programs write it as a LONG instead of a SHORT; its first value
  // counts as the image viewers and converters read it.
  const ExifByteOrder order = exif_data_get_byte_order(exif.get());
  uint32_t value = 0;
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
    value = exif_get_short(entry->data, order);
  } else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
    value = exif_get_long(entry->data, order);
  } else {
    return 1;
  }
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

std::vector<uint8_t> ExifThumbnail(const uint8_t* data, size_t size) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!data || size < sizeof kHeader || size > 0xFFFF) return {};
  if (std::memcmp(data, kHeader, sizeof kHeader) != 0) return {};
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), exif_data_unref);
  if (!exif) return {};
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  if (!exif->data || exif->size < 4) return {};
  return std::vector<uint8_t>(exif->data, exif->data + exif->size);
}

TBitmap ApplyOrientation(const TBitmap& picture, int orientation) {
  if (orientation < 2 || orientation > 8 || picture.Empty()) return picture;
  const int32_t W = picture.Width(), H = picture.Height();
  const bool swap = OrientationSwapsSides(orientation);
  const int32_t w = swap ? H : W, h = swap ? W : H;
  // Target (x, y) comes from source (sx0 + x * dxx + y * dxy, sy0 + x * dyx + y * dyy).
  int32_t sx0 = 0, sy0 = 0, dxx = 0, dxy = 0, dyx = 0, dyy = 0;
  switch (orientation) {
    case 2:  // mirrored left to right
      sx0 = W - 1, dxx = -1, dyy = 1;
      break;
    case 3:  // upside down
      sx0 = W - 1, sy0 = H - 1, dxx = -1, dyy = -1;
      break;
    case 4:  // mirrored top to bottom
      sy0 = H - 1, dxx = 1, dyy = -1;
      break;
    case 5:  // mirrored along the main diagonal
      dxy = 1, dyx = 1;
      break;
    case 6:  // turned clockwise
      sy0 = H - 1, dxy = 1, dyx = -1;
      break;
    case 7:  // mirrored along the other diagonal
      sx0 = W - 1, sy0 = H - 1, dxy = -1, dyx = -1;
      break;
    case 8:  // turned anticlockwise
      sx0 = W - 1, dxy = -1, dyx = 1;
      break;
  }
  const std::vector<const TTriple*> src = picture.Rows();
  TBitmap result;
  result.AllocateUninitialized(w, h);
  const std::vector<PTripleArray> dst = result.Rows();
  if (!swap) {
    for (int32_t y = 0; y < h; ++y) {
      const TTriple* row = src[sy0 + y * dyy];
      TTriple* out = dst[y];
      if (dxx > 0) {
        std::copy(row, row + w, out);
      } else {
        std::reverse_copy(row, row + w, out);
      }
    }
    return result;
  }
  // A quarter turn reads columns: tiles keep both sides in the cache.
  constexpr int32_t kTile = 64;
  for (int32_t ty = 0; ty < h; ty += kTile) {
    const int32_t y_end = std::min(h, ty + kTile);
    for (int32_t tx = 0; tx < w; tx += kTile) {
      const int32_t x_end = std::min(w, tx + kTile);
      for (int32_t y = ty; y < y_end; ++y) {
        TTriple* out = dst[y];
        const int32_t sx = sx0 + y * dxy;
        for (int32_t x = tx; x < x_end; ++x) out[x] = src[sy0 + x * dyx][sx];
      }
    }
  }
  return result;
}

void PlaceRowsUpright(const TTriple* const* rows, int32_t y0, int32_t n, int32_t W, int32_t H,
                      int orientation, TBitmap& target) {
  const std::vector<PTripleArray> dst = target.Rows();
  if (!OrientationSwapsSides(orientation)) {
    // Each row stays a row: upside down for 3 and 4, mirrored for 2 and 3.
    const bool flipped = orientation == 3 || orientation == 4;
    const bool mirrored = orientation == 2 || orientation == 3;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t sy = y0 + i;
      TTriple* out = dst[flipped ? H - 1 - sy : sy];
      if (mirrored) {
        std::reverse_copy(rows[i], rows[i] + W, out);
      } else {
        std::copy(rows[i], rows[i] + W, out);
      }
    }
    return;
  }
  // Each row becomes a column (from the top for 5 and 8, from the bottom
  // for 6 and 7), so each pixel of the band's rows lands in a run of n
  // neighbours in one row of the target: column sy is H - 1 - sy when
  // turned clockwise (6) or along the other diagonal (7).
  const bool from_right = orientation == 6 || orientation == 7;
  const bool from_bottom = orientation == 7 || orientation == 8;
  const int32_t first_column = from_right ? H - y0 - n : y0;
  for (int32_t sx = 0; sx < W; ++sx) {
    TTriple* out = dst[from_bottom ? W - 1 - sx : sx] + first_column;
    if (from_right) {
      for (int32_t i = 0; i < n; ++i) out[n - 1 - i] = rows[i][sx];
    } else {
      for (int32_t i = 0; i < n; ++i) out[i] = rows[i][sx];
    }
  }
}

}  // namespace lumikado
