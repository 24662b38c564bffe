// The orientation a camera records in a photo's EXIF block, and turning a
// decoded picture upright by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado {

// The orientation (1 to 8) in the data of an APP1 segment ("Exif\0\0" and a
// TIFF structure), written as a SHORT or a LONG. 1, upright, when the block
// is not EXIF, is broken, or holds no value from 1 to 8: a bad block never
// stops a picture from opening.
int ExifOrientation(const uint8_t* data, size_t size);

// The small JPEG picture a camera keeps in the same block for a quick look
// (the second directory's thumbnail), as stored: unturned, and often with
// bars where its shape is not the photo's. Empty when there is none.
std::vector<uint8_t> ExifThumbnail(const uint8_t* data, size_t size);

// Whether the orientation turns the picture by a quarter, swapping width and
// height.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture as it is meant to be seen: 2 to 8 mirror and turn it as the
// EXIF orientation says (6: turn clockwise by a quarter, 8: anticlockwise);
// any other value gives the picture itself, sharing its pixels.
TBitmap ApplyOrientation(const TBitmap& picture, int orientation);

// The same turn a band at a time, as a decoder hands out rows: puts rows
// y0 to y0 + n - 1 of a W x H picture where ApplyOrientation(picture,
// orientation) has them, into `target`, which has the turned size already.
void PlaceRowsUpright(const TTriple* const* rows, int32_t y0, int32_t n, int32_t W, int32_t H,
                      int orientation, TBitmap& target);

}  // namespace lumikado
