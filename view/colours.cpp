// What the screen needs to know of the picture's colours: the photo's slots
// hold pixels in its own colour space, which the screen converts as it draws.
#include "app/form1.h"

namespace lumikado {

const std::vector<uint8_t>& TForm1::ColourProfileOf(const TImage& slot) const {
  // The overlay's frame and marks are drawn colours, not the photo's.
  if (&slot == Image4) return TForm::ColourProfileOf(slot);
  return metadata.icc;
}

}  // namespace lumikado
