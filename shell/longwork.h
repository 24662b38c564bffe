// Long work off the window's thread: the progress box that keeps the window
// painting while a worker decodes or encodes, and the clipboard's picture,
// which is encoded for other programs in the background.
#pragma once

#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/longwork.h"

class QProgressDialog;
class QWidget;

namespace lumikado::shell {

// How long work may take before its progress box shows.
constexpr int kProgressBoxDelayMs = 300;

// Runs `work` on a worker thread while a nested event loop keeps the window
// painting. The window takes no input meanwhile; after kProgressBoxDelayMs a
// modal box shows `text` and a キャンセル button, which asks the work to
// stop. Returns when the work has ended and raises its error here.
// `prepare` sees the progress before the work starts. With `keep_input`,
// the clicks and keys meant for the window meanwhile wait instead, and reach
// it once the handler has ended, unless the work failed or was stopped: a
// control used while a photo opens acts on that photo.
void RunWithProgressBox(QWidget* window, const std::string& title, const std::string& text,
                        const TLongWork& work, const std::function<void(TProgress&)>& prepare = {},
                        bool keep_input = false);

// The picture of one copy, encoded as PNG on a worker from the moment of the
// copy. Another program that asks for it waits only for what is left.
class ClipboardPicture {
 public:
  // `icc`: the picture's colour profile, empty for sRGB.
  ClipboardPicture(const TBitmap& bitmap, std::vector<uint8_t> icc);
  // Stops the encoding if it still runs, and waits for the worker.
  ~ClipboardPicture();
  ClipboardPicture(const ClipboardPicture&) = delete;
  ClipboardPicture& operator=(const ClipboardPicture&) = delete;

  // The picture as a Qt image (its own pixels, shared with nothing).
  QImage Image() const;
  // The copied bitmap itself, for a paste into this program.
  const TBitmap& Bitmap() const { return bitmap_; }
  // The PNG bytes; waits for the encoding to end.
  QByteArray Png();
  bool PngReady() const;

 private:
  void Encode();
  TBitmap bitmap_;  // shares the slot's pixels, which are not written meanwhile
  std::vector<uint8_t> icc_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  QByteArray png_;
  std::thread worker_;
};

// What the clipboard offers: PNG for other programs, the image itself for
// this one.
class PictureMimeData : public QMimeData {
 public:
  explicit PictureMimeData(std::shared_ptr<ClipboardPicture> picture);
  QStringList formats() const override;
  bool hasFormat(const QString& mime_type) const override;
  const ClipboardPicture& Picture() const { return *picture_; }

 protected:
  QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

 private:
  std::shared_ptr<ClipboardPicture> picture_;
};

// Decodes another program's picture (PNG, JPEG, BMP... bytes) into a bitmap;
// stops with EAbort within a read of a cancel.
TBitmap DecodePicture(const QByteArray& bytes, TProgress& progress);

}  // namespace lumikado::shell
