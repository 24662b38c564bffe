// The slider: a held press on its track pages toward the pointer, one
// redrawn page at a time.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>

#include "shell/widgets.h"

namespace lumikado::shell {

namespace {
// Qt's own pause before a held press on a slider's track repeats, and its pace.
constexpr int kPageRepeatDelayMs = 500;
constexpr int kPageRepeatMs = 50;
}  // namespace

TrackBarView::TrackBarView(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  repeat_.setSingleShot(true);
  connect(&repeat_, &QTimer::timeout, this, &TrackBarView::Page);
}

int TrackBarView::ValueAt(QPoint point) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const int at = point.x() - (handle.center().x() - handle.x()) - groove.x();
  return QStyle::sliderValueFromPosition(minimum(), maximum(), at, groove.width() - handle.width(),
                                         option.upsideDown);
}

void TrackBarView::mousePressEvent(QMouseEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QPoint point = event->position().toPoint();
  const auto buttons = [&](QStyle::StyleHint hint) {
    return Qt::MouseButtons(style()->styleHint(hint, &option, this));
  };
  const bool on_track = orientation() == Qt::Horizontal &&
                        !buttons(QStyle::SH_Slider_AbsoluteSetButtons).testFlag(event->button()) &&
                        buttons(QStyle::SH_Slider_PageSetButtons).testFlag(event->button()) &&
                        style()->hitTestComplexControl(QStyle::CC_Slider, &option, point, this) ==
                            QStyle::SC_SliderGroove;
  if (!on_track) {
    QSlider::mousePressEvent(event);
    return;
  }
  event->accept();
  target_ = ValueAt(point);
  if (target_ == value()) return;
  paging_ = true;
  first_ = true;
  up_ = target_ > value();
  Page();
}

void TrackBarView::Page() {
  repeat_.stop();
  if (!paging_ || !isVisible() || !isEnabled()) return;
  int next = std::clamp(value() + (up_ ? pageStep() : -pageStep()), minimum(), maximum());
  // Past the press's own page, a style may stop the thumb under the pointer
  // once it is near.
  bool last = next == value();
  if (!first_ && style()->styleHint(QStyle::SH_Slider_StopMouseOverSlider, nullptr, this) &&
      std::abs(next - target_) < 2 * pageStep()) {
    next = target_;
    last = true;
  }
  const bool first = first_;
  first_ = false;
  // The program redraws before this returns, as long work if the picture is
  // large; a move the user stopped leaves the thumb where it was.
  setValue(next);
  const bool moved = value() == next;
  const bool held = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
  paging_ = paging_ && moved && held && !last;
  if (paging_) repeat_.start(first ? kPageRepeatDelayMs : kPageRepeatMs);
}

void TrackBarView::mouseReleaseEvent(QMouseEvent* event) {
  if (!paging_ && !repeat_.isActive()) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  paging_ = false;
  repeat_.stop();
  event->accept();
}

void TrackBarView::hideEvent(QHideEvent* event) {
  paging_ = false;
  repeat_.stop();
  QSlider::hideEvent(event);
}

}  // namespace lumikado::shell
