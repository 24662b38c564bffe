// The tab strip: its buttons laid out and painted, and the user's pick by
// mouse or arrow keys.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "shell/widgets.h"

namespace lumikado::shell {

namespace {
// Tab buttons start at (2, 2) and are 24 pixels high, so they end at 26; pages start 3 pixels
// lower, at 29.
constexpr int kTabLeft = 2;
constexpr int kTabTop = 2;
constexpr int kTabHeight = 24;
// A tab is its caption's width plus 9 pixels on each side: a caption 40 pixels wide gives a
// 58-pixel tab.
constexpr int kTabPadding = 9;  // each side of the caption
constexpr int kTabGap = 5;      // with a groove between two buttons
constexpr int kPageLeft = 4;
constexpr int kPageTop = 29;
}  // namespace

// The strip's widget takes the model's name, as other widgets do when they are bound.
PageControlView::PageControlView(TPageControl* strip, QWidget* parent)
    : QWidget(parent), strip_(strip) {
  setObjectName(QString::fromStdString(strip->Name()));
  // The model moves the focus to the strip when the user picks a tab, after
  // the page being left has seen its exit event; a click must not move it first.
  setFocusPolicy(Qt::TabFocus);
  // Without mouse tracking, move events would arrive only while a button is held, and the hover
  // look would not follow the pointer.
  setMouseTracking(true);
  setAutoFillBackground(true);  // the strip covers the pictures below it
}

// Pages are inset 4 pixels at each side and 2 at the bottom, and the size is clamped to zero for a
// tiny strip: a 200×100 strip gives (4, 29, 192, 69).
QRect PageControlView::PageRect() const {
  return QRect(kPageLeft, kPageTop, std::max(width() - 2 * kPageLeft, 0),
               std::max(height() - kPageTop - 2, 0));
}

// An index outside the laid-out tabs gives an empty rectangle.
QRect PageControlView::TabRect(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size()) ? tabs_[index] : QRect();
}

// Tabs run left to right from x = 2, each 5 pixels after the previous one. TabAt and paintEvent
// read tabs_, so this must run again whenever the captions or the font change.
void PageControlView::LayOutTabs() {
  tabs_.clear();
  int x = kTabLeft;
  for (const QString& caption : captions_) {
    const int w = fontMetrics().horizontalAdvance(caption) + 2 * kTabPadding;
    tabs_.emplace_back(x, kTabTop, w, kTabHeight);
    x += w + kTabGap;
  }
}

// Repaints only when the captions or the active page differ from what was last shown.
void PageControlView::Mirror() {
  std::vector<QString> captions;
  for (const TTabSheet* page : strip_->Pages)
    captions.push_back(QString::fromStdString(page->Caption()));
  if (captions != captions_) {
    captions_ = std::move(captions);
    LayOutTabs();
    update();
  }
  if (strip_->ActivePage() != shown_page_) {
    shown_page_ = strip_->ActivePage();
    update();
  }
}

// Every child widget, meaning the tab sheets, is refitted to the page area, since pages do not
// take the model's geometry.
void PageControlView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QObject* child : children()) {
    if (auto* page = qobject_cast<QWidget*>(child)) page->setGeometry(PageRect());
  }
}

void PageControlView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Tab widths follow the captions' widths in the font.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    LayOutTabs();
    update();
  }
}

void PageControlView::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  for (size_t i = 0; i < tabs_.size(); ++i) {
    const bool active = strip_->Pages[i] == strip_->ActivePage();
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = tabs_[i];
    option.text = captions_[i];
    // The style's own focus and hover states are cleared: focus is drawn on the active tab only,
    // and hover comes from hovered_.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (active) {
      option.state |= QStyle::State_Sunken | QStyle::State_On;
      if (hasFocus()) option.state |= QStyle::State_HasFocus;
    } else {
      option.state |= QStyle::State_Raised;
      // Inactive tabs are drawn flat unless the pointer is over them.
      if (static_cast<int>(i) != hovered_) option.features |= QStyleOptionButton::Flat;
    }
    painter.drawControl(QStyle::CE_PushButton, option);
    if (i + 1 < tabs_.size()) {
      // The groove sits in the middle of the 5-pixel gap, two pixels past the first gap pixel: a
      // dark line, then a light one, 3 pixels in from the tab's top and bottom.
      const int x = tabs_[i].right() + 1 + kTabGap / 2;
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawLine(x, kTabTop + 3, x, kTabTop + kTabHeight - 4);
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(x + 1, kTabTop + 3, x + 1, kTabTop + kTabHeight - 4);
    }
  }
}

int PageControlView::TabAt(QPoint point) const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].contains(point)) return static_cast<int>(i);
  return -1;
}

// An index of -1 from a click that misses every tab is ignored here, as is a pick of the page
// already active.
void PageControlView::Pick(int index) {
  if (index < 0 || index >= static_cast<int>(strip_->Pages.size())) return;
  TTabSheet* page = strip_->Pages[index];
  if (page == strip_->ActivePage()) return;
  TPageControl* strip = strip_;
  strip->Form()->Dispatch([strip, page] { strip->UserPick(page); });
}

void PageControlView::PickNeighbour(int step, bool wrap) {
  const auto& pages = strip_->Pages;
  const int n = static_cast<int>(pages.size());
  const auto at = std::find(pages.begin(), pages.end(), strip_->ActivePage());
  if (n == 0 || at == pages.end()) return;
  int next = static_cast<int>(at - pages.begin()) + step;
  // With wrap, for example 3 pages with the first active and step -1: next becomes -1, then ((-1 %
  // 3) + 3) % 3 = 2. Without wrap, -1 or n reaches Pick, which ignores it.
  if (wrap) next = (next % n + n) % n;
  Pick(next);
}

void PageControlView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Pick(TabAt(event->position().toPoint()));
}

void PageControlView::mouseMoveEvent(QMouseEvent* event) {
  const int tab = TabAt(event->position().toPoint());
  if (tab != hovered_) {
    hovered_ = tab;
    update();
  }
}

// Leaving the strip clears the hover, so no tab stays raised.
void PageControlView::leaveEvent(QEvent* /*event*/) {
  hovered_ = -1;
  update();
}

void PageControlView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      PickNeighbour(-1, false);
      break;
    case Qt::Key_Right:
      PickNeighbour(1, false);
      break;
    // Other keys go to the base class, so Tab still moves the focus on.
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace lumikado::shell
