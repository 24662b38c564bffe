#include "shell/colour.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/strips.h"

namespace lumikado::shell {

namespace {

// The profiles asked for last, with their transforms (null: drawn as they
// are). Two are enough for the photo shown and the one before it.
constexpr size_t kKeptTransforms = 4;

struct KeptTransform {
  std::vector<uint8_t> icc;
  std::shared_ptr<const ScreenTransform> transform;
};

// 32-bit RGB as Qt keeps it in memory on a little-endian machine: blue,
// green, red and a fourth byte lcms leaves as it is. A grey profile reads
// the blue byte of each pixel (a grey photo's three are equal).
constexpr cmsUInt32Number kScreenPixels = TYPE_BGRA_8;
constexpr cmsUInt32Number kGreyPixels =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

}  // namespace

ScreenTransform::ScreenTransform(void* transform) : transform_(transform) {
  static std::atomic<uint64_t> made{0};
  serial_ = ++made;
}

ScreenTransform::~ScreenTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

std::shared_ptr<const ScreenTransform> ScreenTransform::For(const std::vector<uint8_t>& icc) {
  if (icc.empty()) return nullptr;
  static std::mutex mutex;
  static std::vector<KeptTransform> kept;
  std::lock_guard lock(mutex);
  const auto found =
      std::find_if(kept.begin(), kept.end(), [&](const KeptTransform& k) { return k.icc == icc; });
  if (found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);  // most recent first
    return kept.front().transform;
  }
  std::shared_ptr<const ScreenTransform> made;
  cmsHPROFILE source = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (source) {
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    const cmsUInt32Number input = space == cmsSigRgbData    ? kScreenPixels
                                  : space == cmsSigGrayData ? kGreyPixels
                                                            : 0;
    if (input != 0 && cmsGetDeviceClass(source) != cmsSigLinkClass) {
      cmsHPROFILE srgb = cmsCreate_sRGBProfile();
      // No one-pixel cache: the strips share the transform. Converted in
      // place, the fourth byte stays as it was: the image stays opaque.
      cmsHTRANSFORM transform = cmsCreateTransform(source, input, srgb, kScreenPixels,
                                                   INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
      cmsCloseProfile(srgb);
      if (transform) made.reset(new ScreenTransform(transform));
    }
    cmsCloseProfile(source);
  }
  kept.insert(kept.begin(), KeptTransform{icc, made});
  if (kept.size() > kKeptTransforms) kept.pop_back();
  return made;
}

void ScreenTransform::Apply(QImage& image) const {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  const int w = image.width();
  uchar* const bits = image.bits();
  const qsizetype line = image.bytesPerLine();
  auto* transform = static_cast<cmsHTRANSFORM>(transform_);
  ParallelRows(image.height(), static_cast<size_t>(w) * 4, [&](int32_t first, int32_t end) {
    uchar* rows = bits + line * first;
    cmsDoTransformLineStride(transform, rows, rows, static_cast<cmsUInt32Number>(w),
                             static_cast<cmsUInt32Number>(end - first),
                             static_cast<cmsUInt32Number>(line), static_cast<cmsUInt32Number>(line),
                             0, 0);
  });
}

QImage ScreenTransform::Converted(const QImage& image) const {
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  if (out.constBits() == image.constBits()) out.detach();
  Apply(out);
  return out;
}

}  // namespace lumikado::shell
