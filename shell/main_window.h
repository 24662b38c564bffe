// The program's window on the desktop: one Qt widget per control of the
// model, placed absolutely, and the window's own input (size, close, keys,
// drops) turned into the model's user actions.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/form.h"

class QKeyEvent;

namespace lumikado::shell {

class QtDesktop;
class ReducedView;

// The program's arguments after Qt has taken its own, as full paths, byte
// for byte.
std::vector<std::string> FilesOfArguments(int argc, char** argv);

class MainWindow : public QWidget {
 public:
  // Builds the widgets of every control of `form` and becomes the window that
  // `desktop` serves.
  MainWindow(TForm& form, QtDesktop& desktop);
  ~MainWindow() override;

  // Shows the window centred on its screen with the model's client size,
  // then gives the model its first sizing.
  void ShowCentred();
  // Brings every widget in line with the model; runs after each event.
  void MirrorModel();
  // Mirrors one control and paints it at once, reading its pixels afresh;
  // the window's title too, which names the picture shown.
  void RepaintControl(TControl* control);
  void SetStaysOnTop(bool on);
  // Lets the work of an open show a reduced decode of the photo, fitted in
  // the picture area, until the handler that opens it has ended.
  void OfferReducedView(TProgress& progress);
  // Files given on the command line ("Open with" in a file manager): handed
  // to the program as a drop of them, once the event loop runs.
  void OpenFiles(std::vector<std::string> paths);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    TControl* control;
    QWidget* widget;
    std::function<void()> mirror;  // what the control's kind adds
  };
  void Build();
  QWidget* WidgetOf(const TControl* control) const;
  // Hands dropped files to the program, as the shell's drop message does.
  void DeliverDrop(const std::vector<std::string>& paths);
  void Bind(TControl* control, QWidget* widget, std::function<void()> mirror = {});
  void MirrorControl(const Binding& binding);
  void MirrorStacking();
  void MirrorFocus();
  void FocusChanged(QWidget* now);
  TControl* ControlOf(QWidget* widget) const;
  bool PreviewKey(const QKeyEvent& event);
  // Each character goes to the form's key-press handler first; returns
  // false when the handler swallowed one (set it to 0).
  bool PreviewCharacters(const QString& text);

  TForm& form_;
  QtDesktop& desktop_;
  std::vector<Binding> bindings_;
  std::unordered_map<const TControl*, size_t> index_;
  std::vector<const TControl*> stacking_;
  QMetaObject::Connection focus_watch_;
  bool window_filter_installed_ = false;
  bool mirroring_ = false;
  bool close_posted_ = false;
  ReducedView* reduced_ = nullptr;
  // Counts the reduced views offered and ended: a picture for one that has
  // ended is dropped.
  uint64_t reduced_offers_ = 0;
};

}  // namespace lumikado::shell
