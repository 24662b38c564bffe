// What the trimming handlers share: the overlay's scale, its blank state and
// frame drawing, and the texts of Label14.
#pragma once

#include <cstdint>

#include "app/form1.h"
#include "app/texts.h"
#include "rules/geometry.h"

namespace lumikado::trim {

using texts::kCropSizePrefix;
using texts::kCropSizeTitle;

// The crop frame and the ratio held in the form's fields.
inline Frame FrameOf(const TForm1& f) {
  return Frame{f.crop.x1(), f.crop.y1(), f.crop.x2(), f.crop.y2()};
}
inline Ratio RatioOf(const TForm1& f) { return Ratio{f.crop.wx(), f.crop.hy()}; }

// Full-resolution pixels per view pixel. 0 while the view has no picture or
// no width, so that nothing downstream divides by zero.
double ViewScale(const TForm1& form);

// Gives the bitmap the size and makes it all white, with a white brush for
// later size changes. The white is not written: the bitmap takes memory only
// where something is drawn on it.
void PaintWhite(TBitmap& bitmap, int32_t width, int32_t height);

// The crop frame with its four handles, drawn on the overlay in one colour
// at the given edges; DrawCropFrame draws it at the form's fields.
void DrawFrame(TForm1& form, TColor colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace lumikado::trim
