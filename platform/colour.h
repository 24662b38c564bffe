// Colour conversion through ICC profiles (Little CMS 2).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace lumikado {

// Turns CMYK rows, as libjpeg decodes them, into sRGB through the photo's
// own CMYK profile. Valid() is false when the profile cannot be used; the
// caller then converts as it would without one.
class TCmykToSrgb {
 public:
  // `inverted`: the values are stored inverted, as an Adobe marker says.
  TCmykToSrgb(const std::vector<uint8_t>& cmyk_profile, bool inverted);
  ~TCmykToSrgb();
  TCmykToSrgb(const TCmykToSrgb&) = delete;
  TCmykToSrgb& operator=(const TCmykToSrgb&) = delete;

  bool Valid() const { return transform_ != nullptr; }
  void Row(const uint8_t* cmyk, TTriple* out, uint32_t width) const;

 private:
  void* transform_ = nullptr;
};

}  // namespace lumikado
