// The picture slot: its scaled copy, the draft and the exact copy made beside
// the window, the program's preview, and the mouse over it.
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "shell/colour.h"
#include "shell/picture.h"
#include "shell/widgets.h"

namespace lumikado::shell {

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

}  // namespace lumikado::shell
