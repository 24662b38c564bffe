// A reduced decode of the photo being opened, drawn fitted where the photo
// will stand until the full picture takes its place. It is the screen's
// alone: the model, its slots and handlers never see it.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace lumikado::shell {

class ReducedView : public QWidget {
 public:
  explicit ReducedView(QWidget* parent);
  // Shows `picture`, a reduced copy of a W x H photo in the colour profile
  // `icc`, fitted at the top-left corner of `area`, as the view will show
  // the photo itself.
  void Show(const TBitmap& picture, int32_t W, int32_t H, const std::vector<uint8_t>& icc,
            const QRect& area);
  // How many reduced pictures it has painted.
  int Painted() const { return painted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  int painted_ = 0;
};

}  // namespace lumikado::shell
