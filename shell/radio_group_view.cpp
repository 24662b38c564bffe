// The radio group: its frame through the caption, its items in columns, and
// the arrow keys from item to item.
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "shell/widgets.h"

namespace lumikado::shell {

namespace {
constexpr int kCaptionLeft = 6;
}  // namespace

RadioGroupView::RadioGroupView(TRadioGroup* group, QWidget* parent)
    : QGroupBox(parent), group_(group) {
  setObjectName(QString::fromStdString(group->Name()));
  setFocusPolicy(Qt::NoFocus);  // its items take the focus
  for (size_t i = 0; i < group->Items.size(); ++i) {
    auto* item = new QRadioButton(QString::fromStdString(group->Items[i]), this);
    item->setObjectName(objectName() + QLatin1Char('_') + QString::number(i));
    buttons_.addButton(item, static_cast<int>(i));
    item->installEventFilter(this);
  }
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (!checked || mirroring_) return;
    TRadioGroup* g = group_;
    g->Form()->Dispatch([g, id] {
      g->Form()->SetFocus(g);
      g->UserSelect(id);
    });
  });
}

QWidget* RadioGroupView::FocusItem() const {
  QAbstractButton* checked = buttons_.checkedButton();
  return checked ? checked : buttons_.button(0);
}

void RadioGroupView::Mirror() {
  const QString title = QString::fromStdString(group_->Caption());
  if (title != this->title()) setTitle(title);
  const int index = group_->ItemIndex();
  if (buttons_.checkedId() == index) return;
  mirroring_ = true;
  if (QAbstractButton* item = buttons_.button(index)) {
    item->setChecked(true);
  } else {
    buttons_.setExclusive(false);
    for (QAbstractButton* b : buttons_.buttons()) b->setChecked(false);
    buttons_.setExclusive(true);
  }
  mirroring_ = false;
}

bool RadioGroupView::eventFilter(QObject* watched, QEvent* event) {
  auto* item = qobject_cast<QAbstractButton*>(watched);
  if (event->type() != QEvent::KeyPress || !item) return QGroupBox::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  int step = 0;
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
  if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
  if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return QGroupBox::eventFilter(watched, event);
  const int n = static_cast<int>(buttons_.buttons().size());
  QAbstractButton* next = buttons_.button(((buttons_.id(item) + step) % n + n) % n);
  next->setFocus(Qt::OtherFocusReason);
  next->setChecked(true);
  return true;
}

void RadioGroupView::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) LayOutItems();
}

void RadioGroupView::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  LayOutItems();
}

// The frame runs through the middle of its caption, as the desktop's own
// group frames do; the style's frame would start below the caption and leave
// too little room for the rows of a low group.
void RadioGroupView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  const QString caption = title();
  if (caption.isEmpty()) return;
  const QRect label(kCaptionLeft, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
  painter.fillRect(label, palette().color(backgroundRole()));
  style()->drawItemText(&painter, label, Qt::AlignCenter, palette(), isEnabled(), caption,
                        QPalette::WindowText);
}

// Items fill the columns top to bottom, each column as many as the first;
// the rows share the height inside the frame, below the caption.
void RadioGroupView::LayOutItems() {
  const QList<QAbstractButton*> items = buttons_.buttons();
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  const int columns = std::max(group_->Columns, 1);
  const int per_column = (n + columns - 1) / columns;
  const int text_height = fontMetrics().height();
  const int column_width = (width() - 10) / columns;
  const int rows_height = height() - text_height - 3;
  const int row_height = rows_height / per_column;
  const int top = text_height + (rows_height % per_column) / 2;
  for (int i = 0; i < n; ++i) {
    buttons_.button(i)->setGeometry((i / per_column) * column_width + 8,
                                    (i % per_column) * row_height + top, column_width, row_height);
  }
}

}  // namespace lumikado::shell
