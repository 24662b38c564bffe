#include "shell/longwork.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QEvent>
#include <QEventLoop>
#include <QImageReader>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/texts.h"
#include "shell/picture.h"
#include "shell/png.h"
#include "shell/utf8.h"

namespace lumikado::shell {

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// While work runs, the user reaches only the progress box: every other
// window ignores input, and closing it waits until the work has ended.
// With `keep`, presses, releases and keys meant for the window are kept
// (in order, each with its receiver) to be passed on once the work is done.
class InputGuard : public QObject {
 public:
  InputGuard(const QPointer<QProgressDialog>& box, bool keep) : box_(box), keep_(keep) {
    qApp->installEventFilter(this);
  }
  ~InputGuard() override { qApp->removeEventFilter(this); }

  // Posted: they arrive after the handler that ran the work has returned.
  void PassOnKept() {
    for (auto& [receiver, event] : kept_)
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
    kept_.clear();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsInput(event->type())) return false;
    if (box_) {
      if (watched == box_->windowHandle()) return false;
      // The box, its widgets, and its Escape shortcut.
      for (const QObject* o = watched; o; o = o->parent())
        if (o == box_.data()) return false;
    }
    if (event->type() == QEvent::Close) event->ignore();
    if (keep_ && Kept(event->type())) kept_.emplace_back(watched, event->clone());
    return true;
  }

 private:
  static bool Kept(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
           type == QEvent::KeyRelease;
  }
  const QPointer<QProgressDialog>& box_;
  const bool keep_;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
};

// Once the box has no キャンセル (a save replacing the file), Escape must not
// hide it: QDialog's own reject would, and leave the work running behind a
// window that takes no input. Before, Escape is the box's shortcut for
// キャンセル; reject does the same in case the shortcut is not there.
class ProgressBox : public QProgressDialog {
 public:
  using QProgressDialog::QProgressDialog;
  void reject() override {
    if (findChild<QPushButton*>()) emit canceled();
  }
};

}  // namespace

void RunWithProgressBox(QWidget* window, const std::string& title, const std::string& text,
                        const TLongWork& work, const std::function<void(TProgress&)>& prepare,
                        bool keep_input) {
  TProgress progress;
  if (prepare) prepare(progress);
  std::exception_ptr error;
  QEventLoop loop;
  QPointer<QProgressDialog> box;
  InputGuard guard(box, keep_input);

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      error = std::current_exception();
    }
    // Delivered by the loop below, even when the work ends before it runs.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  // The box shows only for work that takes a while.
  QTimer show_timer;
  show_timer.setSingleShot(true);
  QObject::connect(&show_timer, &QTimer::timeout, [&] {
    box = new ProgressBox(Q(text), Q(texts::kCancel), 0, 1000, window);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(Q(title));
    box->setWindowModality(Qt::WindowModal);
    box->setAutoClose(false);
    box->setAutoReset(false);
    box->setMinimumDuration(0);
    box->setValue(progress.Permille());
    QObject::connect(box.data(), &QProgressDialog::canceled, [&] { progress.Cancel(); });
    box->show();
  });
  show_timer.start(kProgressBoxDelayMs);

  QTimer update_timer;
  QObject::connect(&update_timer, &QTimer::timeout, [&] {
    if (!box) return;
    // Past the point where a save replaces the file there is nothing to stop.
    if (!progress.Cancellable() && box->findChild<QPushButton*>()) box->setCancelButton(nullptr);
    if (!box->wasCanceled()) box->setValue(progress.Permille());
  });
  update_timer.start(50);

  loop.exec();
  worker.join();
  update_timer.stop();
  show_timer.stop();
  delete box.data();
  if (error) std::rethrow_exception(error);
  guard.PassOnKept();
}

// ---- the clipboard's picture ----

ClipboardPicture::ClipboardPicture(const TBitmap& bitmap, std::vector<uint8_t> icc)
    : bitmap_(bitmap), icc_(std::move(icc)) {
  worker_ = std::thread([this] { Encode(); });
}

ClipboardPicture::~ClipboardPicture() {
  stop_.store(true, std::memory_order_relaxed);
  worker_.join();
}

void ClipboardPicture::Encode() {
  QByteArray bytes;
  std::vector<uint8_t> png;
  if (EncodePng(bitmap_, png, stop_, PngPacking::Huffman, icc_))
    bytes =
        QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  std::lock_guard lock(mutex_);
  png_ = std::move(bytes);
  done_ = true;
  done_cv_.notify_all();
}

QImage ClipboardPicture::Image() const {
  QImage image = WrapBitmap(bitmap_).copy();
  if (!icc_.empty()) {
    const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
        reinterpret_cast<const char*>(icc_.data()), static_cast<qsizetype>(icc_.size())));
    if (space.isValid()) image.setColorSpace(space);
  }
  return image;
}

QByteArray ClipboardPicture::Png() {
  if (!PngReady() && qApp && QThread::currentThread() == qApp->thread() &&
      !QCoreApplication::closingDown()) {
    // Another program asked before the encoding has ended. The window goes
    // on painting meanwhile; the user's input waits in its queue until the
    // picture is handed over.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (PngReady()) loop.quit();
    });
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [this] { return done_; });
  return png_;
}

bool ClipboardPicture::PngReady() const {
  std::lock_guard lock(mutex_);
  return done_;
}

namespace {

// Input that fails once the user has stopped the work: the image reader then
// gives up at its next read.
class StoppableReader : public QBuffer {
 public:
  StoppableReader(const QByteArray& bytes, TProgress& progress) : progress_(progress) {
    setData(bytes);
  }

 protected:
  qint64 readData(char* data, qint64 length) override {
    if (progress_.Stopping()) return -1;
    progress_.SetPermille(static_cast<int>(pos() * 1000 / std::max<qint64>(size(), 1)));
    return QBuffer::readData(data, std::min<qint64>(length, 1 << 16));
  }

 private:
  TProgress& progress_;
};

}  // namespace

TBitmap DecodePicture(const QByteArray& bytes, TProgress& progress) {
  QImage image;
  {
    StoppableReader input(bytes, progress);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    image = reader.read();
  }
  progress.Poll();
  if (image.isNull()) throw Exception(texts::kClipboardUnreadable);
  return BitmapFromImage(image);
}

PictureMimeData::PictureMimeData(std::shared_ptr<ClipboardPicture> picture)
    : picture_(std::move(picture)) {}

QStringList PictureMimeData::formats() const {
  return {QStringLiteral("image/png"), QStringLiteral("application/x-qt-image")};
}

bool PictureMimeData::hasFormat(const QString& mime_type) const {
  return formats().contains(mime_type);
}

QVariant PictureMimeData::retrieveData(const QString& mime_type, QMetaType type) const {
  if (mime_type == QLatin1String("application/x-qt-image") || type.id() == QMetaType::QImage ||
      type.id() == QMetaType::QPixmap)
    return picture_->Image();
  if (mime_type == QLatin1String("image/png")) {
    // While it waits for the encoding, the window's events run, and another
    // program may take the clipboard and this object with it: the picture
    // lives on until its bytes are handed over.
    const std::shared_ptr<ClipboardPicture> picture = picture_;
    return picture->Png();
  }
  return {};
}

}  // namespace lumikado::shell
