/*
 * Wraps one Little CMS transform from a photo's own CMYK profile to sRGB: the constructor builds
 * it, Row converts whole rows through it, and the destructor deletes it.
 */
#include "platform/colour.h"

#include <lcms2.h>

namespace lumikado {

TCmykToSrgb::TCmykToSrgb(const std::vector<uint8_t>& cmyk_profile, bool inverted) {
  cmsHPROFILE in =
      cmsOpenProfileFromMem(cmyk_profile.data(), static_cast<cmsUInt32Number>(cmyk_profile.size()));
  if (!in) return;
  // A profile of any other colour space leaves transform_ null, so Valid() is false and Row must
  // not be used.
  if (cmsGetColorSpace(in) == cmsSigCmykData) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Adobe's files hold 255 for no ink: lcms's "reversed" CMYK.
    transform_ = cmsCreateTransform(in, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGR_8,
                                    INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(in);
}

TCmykToSrgb::~TCmykToSrgb() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void TCmykToSrgb::Row(const uint8_t* cmyk, TTriple* out, uint32_t width) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, out, width);
}

}  // namespace lumikado
