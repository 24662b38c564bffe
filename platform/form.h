// The window, the application object and the desktop services behind them.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/longwork.h"

namespace lumikado {

// Everything the program asks of the desktop. The Qt front end implements it
// for real; tests replace it with a scripted one.
class TDesktopServices {
 public:
  virtual ~TDesktopServices() = default;
  // A plain box with one OK button, modal.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // A modal box; returns IDYES, IDNO, ...
  virtual int MessageBox(const std::string& text, const std::string& title, unsigned flags) = 0;
  // File dialogs: the chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> OpenDialog(const std::string& filter,
                                                const std::string& file_name) = 0;
  virtual std::optional<std::string> SaveDialog(const std::string& filter,
                                                const std::string& file_name) = 0;
  // The clipboard. Get and Set raise EClipboardException when the clipboard
  // cannot be opened. Set with nullptr leaves the clipboard empty; `icc` is
  // the picture's colour profile (empty for sRGB), handed on to other programs.
  virtual bool ClipboardHasBitmap() = 0;
  virtual TBitmap ClipboardGetBitmap() = 0;
  virtual void ClipboardSetBitmap(const TBitmap* bitmap, const std::vector<uint8_t>& icc) = 0;
  // Keeps the window above all others, or ends that, without moving,
  // resizing or activating it.
  virtual void SetTopmost(bool on) = 0;
  // Whether the desktop can keep a window above all others at all (Wayland
  // gives programs no such request; its window manager's own menu can).
  virtual bool CanKeepOnTop() { return true; }
  virtual void AcceptDrops(bool on) = 0;
  virtual void StartTimer(TTimer* timer) = 0;
  virtual void StopTimer(TTimer* timer) = 0;
  // Repaints a control at once.
  virtual void Repaint(TControl* control) = 0;
  // After each event has run to its end: the front end mirrors the model.
  virtual void EventDone() {}
  // A busy cursor around long work.
  virtual void SetBusy(bool /*busy*/) {}
  // Runs long work to its end or until the user stops it, and raises the
  // work's error, if any, on the window's thread. This one runs it inline; a
  // real desktop runs it beside a progress box with a cancel button and
  // takes no other input meanwhile.
  virtual void RunLongWork(TLongWorkKind kind, const TLongWork& work);
};

class TApplication {
 public:
  explicit TApplication(TDesktopServices* services, std::string title = "lumikado");
  ~TApplication();
  TDesktopServices& Services() { return *services_; }
  // The title of every box the program shows; the program names itself.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Every user event enters the program here: errors end the handler and
  // are shown in a plain box; the window stays usable.
  void Dispatch(const std::function<void()>& handler);
  void HandleException(const std::exception& e);
  // Long work of the running handler; see platform/longwork.h.
  void RunLongWork(TLongWorkKind kind, const TLongWork& work);
  // Whether long work is running: the desktop holds the program's other
  // events (timers, a resize) until the handler that started it has ended.
  bool InLongWork() const { return long_work_ > 0; }
  // Whether a handler is running.
  bool InHandler() const { return depth_ > 0; }

  void ShowMessage(const std::string& text);
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

 private:
  TDesktopServices* services_;
  std::string title_;
  int depth_ = 0;
  int long_work_ = 0;
};

// The one application object of the process.
extern TApplication* Application;

inline void ShowMessage(const std::string& text) { Application->ShowMessage(text); }

// Shows the busy cursor for the lifetime of the object.
class TBusyCursor {
 public:
  TBusyCursor() { Application->Services().SetBusy(true); }
  ~TBusyCursor() { Application->Services().SetBusy(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Files dropped on the window, as the shell hands them over.
struct TDropFiles {
  std::vector<std::string> Files;  // paths as the file system spells them, byte for byte
  bool Finished = false;
};
struct TWMDropFiles {
  TDropFiles* Drop = nullptr;
  intptr_t Result = 0;
};
// The whole path of item `index` into `path`, byte for byte (names need not
// be UTF-8); returns its length in bytes, 0 when there is no such item.
size_t DragQueryFile(TDropFiles* drop, uint32_t index, std::string* path);
void DragFinish(TDropFiles* drop);

using TCloseEvent = std::function<void(void* Sender, TCloseAction& Action)>;
using TKeyEvent = std::function<void(void* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(void* Sender, char16_t& Key)>;

class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  std::string Caption;
  bool KeyPreview = false;
  TColor Color = clBtnFace;
  int FontHeight = 12;

  int32_t ClientWidth() const { return client_width_; }
  int32_t ClientHeight() const { return client_height_; }
  // Changes the size at once and raises OnResize before returning, only when
  // the value changes.
  void SetClientWidth(int32_t w);
  void SetClientHeight(int32_t h);

  TNotifyEvent OnCreate;
  TNotifyEvent OnResize;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  // Every component, in creation order.
  const std::vector<std::unique_ptr<TControl>>& Components() const { return components_; }
  TControl* FindComponent(const std::string& name) const;

  // The colour profile the pixels of a picture slot are in, for the screen to
  // convert them as it draws them; empty for sRGB (and for a slot that holds
  // no photo).
  virtual const std::vector<uint8_t>& ColourProfileOf(const TImage& slot) const;

  // Keyboard focus. SetFocus only records it; MoveFocus is the user's move
  // (a click, Tab, Shift+Tab): the pages the focus leaves hear their exit
  // event, then the pages it comes to their enter event.
  TControl* ActiveControl() const { return focus_; }
  void SetFocus(TControl* control);
  void MoveFocus(TControl* control);

  // Asks the window to close: OnClose decides; anything but caNone closes it.
  void Close();
  bool Closed() const { return closed_; }

  // Input as the desktop delivers it; each is one dispatched event.
  void Show();  // first sizing: raises OnResize once
  void UserResize(int32_t client_width, int32_t client_height);
  void UserKeyDown(uint16_t key, TShiftState shift);
  void UserKeyPress(char16_t key);
  void UserFocus(TControl* control) {
    Dispatch([this, control] { MoveFocus(control); });
  }
  void UserClose() {
    Dispatch([this] { Close(); });
  }
  void Dispatch(const std::function<void()>& handler);

  // Windows messages the program handles.
  virtual void WMDropFiles(TWMDropFiles& /*msg*/) {}

 protected:
  template <typename T>
  T* Make(TControl* parent, const std::string& name) {
    auto control = std::make_unique<T>(this, parent, name);
    T* raw = control.get();
    raw->z_order_ = next_z_++;
    components_.push_back(std::move(control));
    return raw;
  }
  void SetInitialClientSize(int32_t w, int32_t h) {
    client_width_ = w;
    client_height_ = h;
  }

 private:
  friend class TControl;
  std::vector<std::unique_ptr<TControl>> components_;
  int32_t client_width_ = 0, client_height_ = 0;
  TControl* focus_ = nullptr;
  bool closed_ = false;
  int next_z_ = 0;
};

}  // namespace lumikado
