// The real window on the offscreen platform, and helpers that act on it as a
// user would: mouse, keys, drops, and answers to modal boxes and dialogs.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form1.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "tests/shell/slider_part.h"  // SliderPart, where a user aims at a slider

namespace lumikado::shell::testing {

// The program as main() starts it, shown centred.
struct Shell {
  Shell();
  ~Shell();
  template <typename W = QWidget>
  W* Widget(const char* name) {
    W* w = window.findChild<W*>(QString::fromLatin1(name));
    if (!w) throw std::invalid_argument(std::string("no widget ") + name);
    return w;
  }
  // The window as drawn, in client coordinates.
  QImage Grab();
  // Drops files on the window from a file manager.
  void Drop(const std::vector<std::string>& paths);
  // Clicks the tab of a page.
  void ClickTab(const char* page);
  // Runs a change of the model as one event, as the program's handlers do.
  void Event(const std::function<void()>& change) { form.Dispatch(change); }

  QtDesktop desktop;
  TApplication application{&desktop};
  TForm1 form;
  MainWindow window{form, desktop};
};

// One modal box the program showed.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// While it lives, every modal window that opens is handed to `act` once;
// message boxes are recorded and answered with `answer` (or their only
// button).
class ModalAnswerer {
 public:
  explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok,
                         std::function<void(QWidget*)> other = {});
  std::vector<SeenBox> boxes;

 private:
  QTimer timer_;
};

// How long a test waits for what happens beside it (a worker's result, a
// folder read on another thread, a timer) before it gives up: far beyond any
// busy machine's delay, it only keeps a broken program from hanging the
// suite. Tests wait for the event itself, never for a span of time.
constexpr int kPatienceMs = 60000;

// A JPEG of `w` x `h` with the test pattern, in a fresh folder.
std::string PatternJpeg(int w, int h, const std::string& name = "photo.jpg");

}  // namespace lumikado::shell::testing
