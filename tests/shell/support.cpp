/*
 * Implements the shell test helpers. Shell builds the desktop, the application, the form and the
 * window in member order, shows the window centred and waits until it is exposed; Drop, ClickTab
 * and Grab then act on that window. ModalAnswerer polls every 5 ms for the active modal widget and
 * marks it so that each one is handled once. It records message boxes and clicks their answer, and
 * it hands any other modal to its callback. PatternJpeg writes the test pattern as a JPEG into a
 * temporary folder.
 */
#include "tests/shell/support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <utility>

#include "shell/widgets.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {

Shell::Shell() {
  window.ShowCentred();
  // Throwing fails the test at construction instead of letting it act on a window that was never
  // drawn.
  if (!QTest::qWaitForWindowExposed(&window, kPatienceMs))
    throw std::runtime_error("window not exposed");
}

// Pops one override cursor, so a busy cursor left by a test does not carry over into the next
// Shell.
Shell::~Shell() { QApplication::restoreOverrideCursor(); }

QImage Shell::Grab() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void Shell::Drop(const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  // As a file manager sends them: each byte of the path percent-encoded, so
  // names that are not UTF-8 arrive as they are.
  for (const std::string& p : paths) {
    // '/' is excluded so that the separators stay as they are, while a byte such as 0xE9 becomes
    // %E9.
    const QByteArray encoded = QByteArray::fromStdString(p).toPercentEncoding("/");
    urls << QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded));
  }
  data.setUrls(urls);
  const QPoint at(window.width() / 2, window.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // A window that refuses the drag gets no drop, just as in a real drag.
  if (!enter.isAccepted()) return;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  QCoreApplication::processEvents();  // the drop is handled once the drag is over
}

void Shell::ClickTab(const char* page) {
  auto* strip = Widget<PageControlView>("PageControl1");
  const auto& pages = form.PageControl1->Pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]->Name() == page) {
      QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(static_cast<int>(i)).center());
      return;
    }
  }
  throw std::invalid_argument(std::string("no page ") + page);
}

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton answer,
                             std::function<void(QWidget*)> other) {
  QObject::connect(&timer_, &QTimer::timeout, [this, answer, other = std::move(other)] {
    QWidget* modal = QApplication::activeModalWidget();
    // The answered property keeps the timer, which fires again while the modal stays open, from
    // handling the same modal twice.
    if (!modal || !modal->isVisible() || modal->property("answered").toBool()) return;
    modal->setProperty("answered", true);
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      if (other) other(modal);
      return;
    }
    SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    boxes.push_back(seen);
    QAbstractButton* button = box->button(answer);
    // If the box lacks the wanted button, a box with a single button is still closed by that
    // button; any other box stays open.
    if (!button && box->buttons().size() == 1) button = box->buttons().first();
    if (button) button->click();
  });
  timer_.start(5);
}

std::string PatternJpeg(int w, int h, const std::string& name) {
  std::string path = lumikado::testing::TempDir() + "/" + name;
  lumikado::testing::WriteJpeg(path, lumikado::testing::PatternBitmap(w, h));
  return path;
}

}  // namespace lumikado::shell::testing
