// The desktop services of the program, done with Qt: message boxes, file
// dialogs, the clipboard, always-on-top, drops, timers and repaints.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"

class QApplication;
class QTimer;

namespace lumikado::shell {

class MainWindow;

// Makes the C library's character type UTF-8 when the environment gives none
// (no LANG in a bare container, or a legacy code set): file names, titles and
// texts are UTF-8 throughout the program. Call before the application object.
void UseUtf8Locale();

// What the program needs from Qt before its window exists: the Japanese
// translation of Qt's own texts (standard buttons, file dialogs), the Gothic
// font, and an image-size limit as large as the program's own.
void PrepareApplication(QApplication& app);

// Whether windows on this Qt platform can be kept above the others: Wayland
// gives programs no such request.
bool PlatformKeepsWindowsOnTop(const QString& platform);

// The window's Gothic at a pixel size. Its family is set outright, so that a
// font the desktop gives the application later (qt6ct, themes) does not
// replace it.
QFont GothicFont(int pixels);

// "desc|pattern|desc|pattern" filters as Qt's name filters, "desc (pattern)".
QStringList NameFilters(const std::string& filter);

class QtDesktop : public TDesktopServices {
 public:
  QtDesktop();
  ~QtDesktop() override;
  QtDesktop(const QtDesktop&) = delete;
  QtDesktop& operator=(const QtDesktop&) = delete;

  // The window that dialogs belong to and that mirrors the model; nullptr
  // while there is none.
  void Attach(MainWindow* window);

  void ShowMessage(const std::string& title, const std::string& text) override;
  int MessageBox(const std::string& text, const std::string& title, unsigned flags) override;
  std::optional<std::string> OpenDialog(const std::string& filter,
                                        const std::string& file_name) override;
  std::optional<std::string> SaveDialog(const std::string& filter,
                                        const std::string& file_name) override;
  bool ClipboardHasBitmap() override;
  TBitmap ClipboardGetBitmap() override;
  void ClipboardSetBitmap(const TBitmap* bitmap, const std::vector<uint8_t>& icc) override;
  void SetTopmost(bool on) override;
  bool CanKeepOnTop() override { return keeps_on_top_; }
  // Read from the platform at construction; tests set it.
  void SetKeepsOnTop(bool keeps) { keeps_on_top_ = keeps; }
  void AcceptDrops(bool on) override;
  void StartTimer(TTimer* timer) override;
  void StopTimer(TTimer* timer) override;
  void Repaint(TControl* control) override;
  void EventDone() override;
  void SetBusy(bool busy) override;
  void RunLongWork(TLongWorkKind kind, const TLongWork& work) override;

  // Runs an event of the program now, or, while long work runs, once the
  // handler that started the work has returned.
  void RunOrHold(std::function<void()> event);

  // For tests: sees the progress of each long work before the work starts.
  std::function<void(TProgress&)> watch_long_work;

 private:
  std::optional<std::string> RunFileDialog(bool save, const std::string& filter,
                                           const std::string& file_name);

  MainWindow* window_ = nullptr;
  bool accept_drops_ = false;
  bool topmost_ = false;
  bool keeps_on_top_ = true;
  std::map<TTimer*, std::unique_ptr<QTimer>> timers_;
  std::vector<std::function<void()>> held_;
};

}  // namespace lumikado::shell
