// The screen's colours of a photo: its pixels, kept in the photo's own
// colour space, converted to sRGB (the screen's space) only as they are drawn.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumikado::shell {

// A conversion from one colour profile to sRGB, for 32-bit RGB images.
// Safe to apply from several threads at once.
class ScreenTransform {
 public:
  ScreenTransform(const ScreenTransform&) = delete;
  ScreenTransform& operator=(const ScreenTransform&) = delete;
  ~ScreenTransform();

  // The transform from `icc` to sRGB; none when the profile is empty (the
  // pixels are sRGB already) or cannot be read or used for a picture of
  // three colours (then the pixels are drawn as they are). The last few
  // profiles asked for are kept, so asking again at every paint is cheap.
  static std::shared_ptr<const ScreenTransform> For(const std::vector<uint8_t>& icc);

  // Converts a 32-bit RGB image in place, in strips on every core.
  void Apply(QImage& image) const;
  // The image converted: a 32-bit RGB copy.
  QImage Converted(const QImage& image) const;
  // Tells transforms apart for as long as the program runs (an address may
  // be used again).
  uint64_t Serial() const { return serial_; }

 private:
  explicit ScreenTransform(void* transform);
  void* transform_;  // cmsHTRANSFORM
  uint64_t serial_;
};

// The serial of a transform, 0 for none.
inline uint64_t SerialOf(const std::shared_ptr<const ScreenTransform>& transform) {
  return transform ? transform->Serial() : 0;
}

// `image` converted by `transform`, or itself without one.
inline QImage ToScreen(const ScreenTransform* transform, QImage image) {
  if (transform && !image.isNull()) transform->Apply(image);
  return image;
}

}  // namespace lumikado::shell
