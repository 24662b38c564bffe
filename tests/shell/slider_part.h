// Where a slider's style draws a part of it, for the front end's tests and the
// benchmark that drags a slider: both aim where a user would.
#pragma once

#include <QRect>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace lumikado::shell::testing {

// The rectangle of `part` (SC_SliderGroove, SC_SliderHandle) in the slider's
// own pixels, at its current value.
inline QRect SliderPart(const QSlider* slider, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  option.tickPosition = slider->tickPosition();
  option.tickInterval = slider->tickInterval();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, part, slider);
}

}  // namespace lumikado::shell::testing
