/*
 * Shows a reduced picture as a single pre-scaled image. Show sizes the widget to the full photo's
 * fitted extent inside area, scales and colour-converts the picture at device pixels, then shows
 * and raises the widget. paintEvent draws the image and counts each paint.
 */
#include "shell/reduced_view.h"

#include <QPainter>

#include "rules/placement.h"
#include "shell/colour.h"
#include "shell/picture.h"

namespace lumikado::shell {

ReducedView::ReducedView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReducedView"));
  // Clicks pass through to the widgets below it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The image always covers the whole widget, so nothing beneath needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void ReducedView::Show(const TBitmap& picture, int32_t W, int32_t H,
                       const std::vector<uint8_t>& icc, const QRect& area) {
  // The fit uses the full photo's W x H, not the reduced picture's size, so the widget lands where
  // the photo will stand.
  const Extent fitted = view::FittedSize(Extent{W, H}, Extent{area.width(), area.height()});
  // With nothing to show, the widget stays as it was.
  if (picture.Empty() || fitted.width <= 0 || fitted.height <= 0) return;
  setGeometry(area.left(), area.top(), fitted.width, fitted.height);
  const qreal ratio = devicePixelRatioF();
  const std::shared_ptr<const ScreenTransform> colours = ScreenTransform::For(icc);
  // The image is scaled to physical pixels, and the device pixel ratio set next keeps its logical
  // size equal to the fitted size.
  image_ = ToScreen(colours.get(), ScaleForDisplay(picture, qRound(fitted.width * ratio),
                                                   qRound(fitted.height * ratio)));
  image_.setDevicePixelRatio(ratio);
  show();
  raise();
  update();
}

void ReducedView::paintEvent(QPaintEvent* /*event*/) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
  ++painted_;
}

}  // namespace lumikado::shell
