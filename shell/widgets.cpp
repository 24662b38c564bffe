// What the widgets and the window share: the modifier keys and mouse
// buttons as the program reads them.
#include "shell/widgets.h"

namespace lumikado::shell {

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s;
  s.Shift = modifiers.testFlag(Qt::ShiftModifier);
  s.Alt = modifiers.testFlag(Qt::AltModifier);
  s.Ctrl = modifiers.testFlag(Qt::ControlModifier);
  s.Left = buttons.testFlag(Qt::LeftButton);
  s.Right = buttons.testFlag(Qt::RightButton);
  s.Middle = buttons.testFlag(Qt::MiddleButton);
  return s;
}

}  // namespace lumikado::shell
