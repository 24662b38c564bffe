#include "shell/widgets.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QtMath>
#include <algorithm>

#include "shell/colour.h"
#include "shell/picture.h"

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

namespace {

bool ButtonOf(Qt::MouseButton qt, TMouseButton* button) {
  switch (qt) {
    case Qt::LeftButton:
      *button = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      *button = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      *button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// The control's coordinates of a mouse event; a captured drag may leave the
// control, so negative positions round down.
QPoint PointOf(const QMouseEvent* event) {
  return QPoint(qFloor(event->position().x()), qFloor(event->position().y()));
}

}  // namespace

// ---- ImageView ----

ImageView::ImageView(TImage* image, QWidget* parent) : QWidget(parent), image_(image) {
  setObjectName(QString::fromStdString(image->Name()));
  setMouseTracking(true);  // moves without a button held reach the program too
  setFocusPolicy(Qt::NoFocus);
  refine_timer_.setSingleShot(true);
  refine_timer_.setInterval(150);
  connect(&refine_timer_, &QTimer::timeout, this, &ImageView::RefineBeside);
}

// A result still on its way is dropped with the view.
ImageView::~ImageView() {
  if (refiner_.joinable()) refiner_.join();
}

void ImageView::Refine() {
  refine_timer_.stop();
  if (!draft_) return;
  exact_ = true;
  repaint();
}

void ImageView::RefineBeside() {
  if (!draft_) return;
  if (refiner_.joinable()) {
    refine_timer_.start();  // one at a time: a newer draft waits its turn
    return;
  }
  const TBitmap* shown = image_->Picture().Graphic();
  // A filled store writes rows as they are first read: not from a worker.
  if (!shown || shown->Empty() || shown->Handle()->Lazy()) {
    Refine();
    return;
  }
  // The worker reads through its own reference to the pixels, so a write by
  // the program meanwhile goes to a store of its own; the reference is let
  // go on this thread, where the program asks whether it holds the pixels
  // alone.
  refiner_ =
      std::thread([this, store = shown->Handle(), key = copy_key_, colours = colours_]() mutable {
        QImage exact;
        {
          TBitmap bitmap;
          bitmap.SetHandle(store);
          exact = ToScreen(colours.get(), ScaleForDisplay(bitmap, key.width, key.height));
        }
        if (key.transparent) exact = WhiteKeyed(exact);
        // Posted to this view: the destructor joins this thread first, and a
        // view that is gone drops what was posted to it.
        QMetaObject::invokeMethod(
            this,
            [this, exact = std::move(exact), key, store = std::move(store)]() mutable {
              store.reset();
              TakeExact(exact, key);
            },
            Qt::QueuedConnection);
      });
}

void ImageView::TakeExact(const QImage& exact, const CopyKey& key) {
  refiner_.join();
  if (!draft_ || stale_ || !(key == copy_key_)) return;  // the picture moved on
  const qreal ratio = copy_.devicePixelRatio();
  copy_ = exact;
  copy_.setDevicePixelRatio(ratio);
  draft_ = false;
  ++copies_made_;
  update();
}

const QImage& ImageView::Copy(const TBitmap& bitmap, bool scaled) {
  // Scaled, the copy has the slot's size in device pixels, so a screen of
  // two device pixels a point shows the picture's own detail. Unscaled, the
  // bitmap is clipped to the slot: only that part is copied.
  const qreal ratio = scaled ? devicePixelRatioF() : 1.0;
  const QSize size =
      scaled ? QSize(qRound(width() * ratio), qRound(height() * ratio))
             : QSize(std::min(width(), bitmap.Width()), std::min(height(), bitmap.Height()));
  const CopyKey key{image_->PictureVersion(), size.width(), size.height(), image_->Transparent,
                    SerialOf(colours_)};
  if (stale_ || exact_ || !(key == copy_key_)) {
    const bool draft = scaled && !exact_ && DraftDiffers(bitmap, size.width(), size.height());
    QImage base =
        ToScreen(colours_.get(), !scaled ? CornerForDisplay(bitmap, size)
                                 : draft ? DraftForDisplay(bitmap, size.width(), size.height())
                                         : ScaleForDisplay(bitmap, size.width(), size.height()));
    base.setDevicePixelRatio(ratio);
    copy_ = image_->Transparent ? WhiteKeyed(base) : std::move(base);
    copy_key_ = key;
    stale_ = exact_ = false;
    draft_ = draft;
    if (draft) {
      refine_timer_.start();
    } else {
      refine_timer_.stop();
    }
    ++copies_made_;
  }
  return copy_;
}

void ImageView::PaintPreview(QPainter& painter, const TPicturePreview& preview, const QRect& area) {
  showing_preview_ = true;
  // The draft of the picture being made needs no exact copy of the old one.
  refine_timer_.stop();
  if (image_->Stretch && (preview.Width != width() || preview.Height != height())) {
    const qreal ratio = devicePixelRatioF();
    const QSize size(qRound(width() * ratio), qRound(height() * ratio));
    const CopyKey key{image_->PreviewVersion(), size.width(), size.height(), image_->Transparent,
                      SerialOf(colours_)};
    if (!(key == preview_key_)) {
      QImage base =
          ToScreen(colours_.get(), PreviewForDisplay(preview, size.width(), size.height()));
      base.setDevicePixelRatio(ratio);
      preview_copy_ = image_->Transparent ? WhiteKeyed(base) : std::move(base);
      preview_key_ = key;
      ++copies_made_;
    }
    painter.drawImage(0, 0, preview_copy_);
    return;
  }
  // At its own size, only the pixels that need painting.
  const QRect part = area & QRect(0, 0, preview.Width, preview.Height);
  if (part.isEmpty()) return;
  QImage out(part.size(), QImage::Format_RGB32);
  std::vector<int32_t> xs(static_cast<size_t>(part.width()));
  for (int x = 0; x < part.width(); ++x) xs[x] = part.left() + x;
  std::vector<TTriple> pixels(xs.size());
  for (int y = 0; y < part.height(); ++y) {
    preview.Row(part.top() + y, xs.data(), part.width(), pixels.data());
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < part.width(); ++x) line[x] = qRgb(pixels[x].R, pixels[x].G, pixels[x].B);
  }
  out = ToScreen(colours_.get(), std::move(out));
  painter.drawImage(part.topLeft(), image_->Transparent ? WhiteKeyed(out) : out);
}

void ImageView::paintEvent(QPaintEvent* event) {
  const TBitmap* bitmap = image_->Picture().Graphic();
  if (!bitmap || bitmap->Empty()) {
    copy_ = QImage();
    draft_ = false;
    showing_preview_ = false;
    refine_timer_.stop();
    return;
  }
  colours_ = ScreenTransform::For(image_->Form()->ColourProfileOf(*image_));
  QPainter painter(this);
  if (const TPicturePreview* preview = image_->Preview()) {
    PaintPreview(painter, *preview, event->rect());
    return;
  }
  if (showing_preview_) {
    showing_preview_ = false;
    preview_copy_ = QImage();
    preview_key_ = CopyKey{};
    if (draft_) refine_timer_.start();  // the old picture's draft, shown again
  }
  // A picture at its own size has no more detail to give a finer screen.
  const bool scaled =
      image_->Stretch && (bitmap->Width() != width() || bitmap->Height() != height());
  if (scaled || image_->Transparent) {
    painter.drawImage(0, 0, Copy(*bitmap, scaled));
    return;
  }
  // At its own size the bitmap is drawn straight from its pixels, only the
  // part that needs painting: a large view at actual size pans cheaply.
  const QImage whole = WrapBitmap(*bitmap);
  const QRect area = event->rect() & whole.rect();
  if (area.isEmpty()) return;
  if (colours_) {
    painter.drawImage(area.topLeft(), colours_->Converted(whole.copy(area)));
  } else {
    painter.drawImage(area.topLeft(), whole, area);
  }
}

void ImageView::Press(QMouseEvent* event, bool double_click) {
  TMouseButton button;
  if (!ButtonOf(event->button(), &button)) return;
  TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  shift.Double = double_click;
  const QPoint p = PointOf(event);
  TImage* image = image_;
  // A double click arrives as press, release, double click, release: the
  // double click is the double-click event followed by a second press.
  if (double_click) {
    image->Form()->Dispatch([image] { image->DblClick(); });
  }
  image->Form()->Dispatch(
      [image, button, shift, p] { image->MouseDown(button, shift, p.x(), p.y()); });
}

void ImageView::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  const QPoint p = PointOf(event);
  TImage* image = image_;
  image->Form()->Dispatch([image, shift, p] { image->MouseMove(shift, p.x(), p.y()); });
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), &button)) return;
  const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  const QPoint p = PointOf(event);
  TImage* image = image_;
  image->Form()->Dispatch(
      [image, button, shift, p] { image->MouseUp(button, shift, p.x(), p.y()); });
}

// ---- PageControlView ----

namespace {
constexpr int kTabLeft = 2;
constexpr int kTabTop = 2;
constexpr int kTabHeight = 24;
constexpr int kTabPadding = 9;  // each side of the caption
constexpr int kTabGap = 5;      // with a groove between two buttons
constexpr int kPageLeft = 4;
constexpr int kPageTop = 29;
}  // namespace

PageControlView::PageControlView(TPageControl* strip, QWidget* parent)
    : QWidget(parent), strip_(strip) {
  setObjectName(QString::fromStdString(strip->Name()));
  // The model moves the focus to the strip when the user picks a tab, after
  // the page being left has seen its exit event; a click must not move it first.
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
  setAutoFillBackground(true);  // the strip covers the pictures below it
}

QRect PageControlView::PageRect() const {
  return QRect(kPageLeft, kPageTop, std::max(width() - 2 * kPageLeft, 0),
               std::max(height() - kPageTop - 2, 0));
}

QRect PageControlView::TabRect(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size()) ? tabs_[index] : QRect();
}

void PageControlView::LayOutTabs() {
  tabs_.clear();
  int x = kTabLeft;
  for (const QString& caption : captions_) {
    const int w = fontMetrics().horizontalAdvance(caption) + 2 * kTabPadding;
    tabs_.emplace_back(x, kTabTop, w, kTabHeight);
    x += w + kTabGap;
  }
}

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
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (active) {
      option.state |= QStyle::State_Sunken | QStyle::State_On;
      if (hasFocus()) option.state |= QStyle::State_HasFocus;
    } else {
      option.state |= QStyle::State_Raised;
      if (static_cast<int>(i) != hovered_) option.features |= QStyleOptionButton::Flat;
    }
    painter.drawControl(QStyle::CE_PushButton, option);
    if (i + 1 < tabs_.size()) {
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
    default:
      QWidget::keyPressEvent(event);
  }
}

// ---- EditView ----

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

// ---- RadioGroupView ----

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

// ---- TrackBarView ----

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
