// The orientation a camera records in a photo's EXIF block, and turning a
// decoded picture upright by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/longwork.h"

namespace lumikado {

// The orientation (1 to 8) in the data of an APP1 segment ("Exif\0\0" and a
// TIFF structure), written as a SHORT or a LONG. 1, upright, when the block
// is not EXIF, is broken, or holds no value from 1 to 8: a bad block never
// stops a picture from opening.
int ExifOrientation(const uint8_t* data, size_t size);

// Whether the orientation turns the picture by a quarter, swapping width and
// height.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture as it is meant to be seen: 2 to 8 mirror and turn it as the
// EXIF orientation says (6: turn clockwise by a quarter, 8: anticlockwise);
// any other value gives the picture itself, sharing its pixels. With a
// progress, a cancel stops it (EAbort) within a few milliseconds.
TBitmap ApplyOrientation(const TBitmap& picture, int orientation, TProgress* progress = nullptr);

}  // namespace lumikado
