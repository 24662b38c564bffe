// The edit field, which gives back the room Qt keeps for the font's
// overhangs.
#include <QEvent>
#include <algorithm>

#include "shell/widgets.h"

namespace lumikado::shell {

EditView::EditView(QWidget* parent) : QLineEdit(parent) { GiveBackOverhangs(); }

void EditView::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) GiveBackOverhangs();
}

void EditView::GiveBackOverhangs() {
  const QFontMetrics metrics(font());
  // Given back on the right, where a left-aligned number never reaches; one
  // pixel of Qt's own two-pixel margin goes on each side too, and a cursor
  // after the last digit still fits.
  const int overhangs =
      std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
  setTextMargins(-1, 0, -1 - overhangs, 0);
}

}  // namespace lumikado::shell
