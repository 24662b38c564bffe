// Turning a picture by a quarter.
#pragma once

#include "platform/bitmap.h"
#include "platform/longwork.h"

namespace lumikado {

enum class TQuarterTurn { Anticlockwise, Clockwise };

// The picture turned by a quarter, in a new bitmap with its width and height
// swapped: turned clockwise, the bottom-left pixel of the picture becomes the
// top-left one. Runs in strips of the new bitmap's rows on every core, a tile
// at a time so that the rows read and the rows written both stay in the
// cache. With a progress, polls it between parts of the picture.
TBitmap TurnQuarter(const TBitmap& picture, TQuarterTurn turn, TProgress* progress = nullptr);

}  // namespace lumikado
