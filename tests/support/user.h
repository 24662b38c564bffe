// The headless desktop and the user driver.
//
// Every behaviour test goes through this interface: it starts the program's
// window on a scripted desktop and acts as a user would, by component names,
// and reads back what a user would see. Keep it stable: tests outside this
// repository use it too.
//
//   lumikado::testing::User user;           // the window, shown at 577 x 463
//   user.AnswerOpen("/tmp/a.jpg");          // the next open dialog picks this
//   user.Click("SpeedButton1");             // 開く
//   EXPECT_EQ(user.Geometry("Image1"), (lumikado::TRect{0, 90, 497, 90 + 373}));
//   user.PickTab("TabSheet2");
//   EXPECT_EQ(user.Messages().back().text, "...");
//
// Every action is one event of the desktop: it enters the program through
// the application's dispatch point, so an error becomes a message box just
// as in the real window, and the action returns when the event has run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/bitmap.h"
#include "platform/form.h"
#include "platform/types.h"
#include "tests/support/jpeg_writer.h"

namespace lumikado::testing {

// One box the program showed.
struct ShownMessage {
  std::string title;
  std::string text;
  bool yes_no = false;  // a Yes/No question (the close confirmation)
  unsigned flags = 0;
};

// The scripted desktop: dialog answers queued in advance, message boxes
// recorded, an in-memory clipboard and a virtual clock for timers.
class HeadlessDesktop : public TDesktopServices {
 public:
  // Scripted answers, used once each, in order. With none queued a dialog
  // is cancelled and a Yes/No box answers Yes.
  std::deque<std::optional<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<int> yes_no_answers;

  std::vector<ShownMessage> messages;
  // What the last dialogs were given: filter and proposed file name.
  std::string last_open_filter, last_open_name;
  std::string last_save_filter, last_save_name;

  std::optional<TBitmap> clipboard;  // nothing: no picture on the clipboard
  bool clipboard_locked = false;     // another program holds it
  int clipboard_sets = 0;

  bool topmost = false;
  int topmost_calls = 0;
  bool keeps_on_top = true;  // false: a desktop that cannot keep windows on top (Wayland)
  bool accepts_drops = false;
  int repaints = 0;
  int busy_depth = 0;

  int64_t now_ms = 0;
  std::map<TTimer*, int64_t> timers;  // running timers and their due times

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
  bool CanKeepOnTop() override { return keeps_on_top; }
  void AcceptDrops(bool on) override { accepts_drops = on; }
  void StartTimer(TTimer* timer) override;
  void StopTimer(TTimer* timer) override;
  void Repaint(TControl*) override { ++repaints; }
  void SetBusy(bool busy) override { busy_depth += busy ? 1 : -1; }

  // Long work runs inline. A scripted キャンセル is pressed at the given
  // poll of the next long work; the count of polls of the last work and the
  // kinds of every work run are kept.
  std::optional<int64_t> cancel_at_poll;
  int64_t last_work_polls = 0;
  std::vector<TLongWorkKind> long_works;
  // Called as each long work starts, before its first poll: a look at the
  // window while the work runs.
  std::function<void(TLongWorkKind)> on_work_start;
  void RunLongWork(TLongWorkKind kind, const TLongWork& work) override;
};

class User {
 public:
  // Starts the program: application object, window (FormCreate), shown with
  // a client area of 577 x 463 (the first resize event).
  User();
  ~User();
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  TForm1& form() { return *form_; }
  HeadlessDesktop& desktop() { return desktop_; }

  // ---- scripted answers for the next dialogs and questions ----
  void AnswerOpen(const std::string& path);
  void CancelOpen();
  void AnswerSave(const std::string& path);
  void CancelSave();
  void AnswerYesNo(bool yes);

  // Opens a w x h PatternBitmap through the open button, from a JPEG file
  // written once per size.
  void OpenPhoto(int32_t w, int32_t h);
  // Pastes the picture on the edit tab, then picks the adjust tab.
  void PasteAndAdjust(const TBitmap& picture);

  // ---- acting ----
  // Clicks a speed button or a check box by name (nothing happens if it is
  // disabled); a check box toggles.
  void Click(const std::string& name);
  // Picks a tab by its page's name ("TabSheet2").
  void PickTab(const std::string& page);
  // Picks an item of a radio group (focuses the group).
  void PickItem(const std::string& radio_group, int index);
  // Moves a slider to a position in one step, as a key or a click beside
  // the thumb does.
  void Slide(const std::string& track_bar, int position);
  // Drags a slider's thumb through the positions (one event each) and, if
  // let_go, lets it go at the last one.
  void DragThumb(const std::string& track_bar, const std::vector<int>& positions,
                 bool let_go = true);
  // Gives the keyboard focus to a control.
  void Focus(const std::string& name);
  // Types characters: each goes through the window's key preview, then to
  // the focused control (an edit field inserts it).
  void Type(const std::u16string& chars);
  void Type(const std::string& utf8);
  // Replaces the text of an edit field as a user does: focus, select all, type.
  void TypeInto(const std::string& edit, const std::string& text);
  // A key press with modifiers, by virtual-key code ('C', 'V', VK_RETURN...).
  void Key(uint16_t key, TShiftState shift = {});
  void CtrlKey(char letter, bool shift = false);
  // Mouse over an image control, in that control's coordinates.
  void MouseDown(const std::string& image, int32_t x, int32_t y,
                 TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {});
  void MouseMove(const std::string& image, int32_t x, int32_t y, TShiftState shift = {});
  void MouseUp(const std::string& image, int32_t x, int32_t y,
               TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {});
  // Press, release, press, double-click event, release: what a double click
  // delivers.
  void DoubleClick(const std::string& image, int32_t x, int32_t y);
  // The double-click event alone, as it comes between the two clicks.
  void DoubleClickEvent(const std::string& image);
  // A left drag: press at the first point, move through the rest, release at
  // the last.
  void Drag(const std::string& image, const std::vector<TPoint>& path);
  // Resizes the window's client area (one resize event, as the desktop sends).
  void ResizeClient(int32_t width, int32_t height);
  // Drops files on the window.
  void DropFiles(const std::vector<std::string>& paths);
  // Closes the window by its close box.
  void CloseWindow();
  // Lets virtual time pass; timers that fall due fire in order.
  void Advance(int64_t ms);

  // ---- the clipboard ----
  void PutOnClipboard(const TBitmap& bitmap);
  void ClearClipboard();
  std::optional<TBitmap> ClipboardBitmap() const;
  void LockClipboard(bool locked);

  // ---- long work ----
  // The next long work (an open, a save, a paste) is stopped as if the user
  // pressed キャンセル when it has polled `polls` times (1: at once).
  void CancelWorkAtPoll(int64_t polls);

  // ---- reading what a user sees ----
  TControl& Control(const std::string& name);
  std::string Caption(const std::string& name);  // caption, or an edit's text
  std::string Text(const std::string& edit);
  bool Visible(const std::string& name);
  bool Showing(const std::string& name);  // visible with every parent
  bool Enabled(const std::string& name);
  TRect Geometry(const std::string& name);  // Left, Top, Left+Width, Top+Height
  int ItemIndex(const std::string& radio_group);
  bool Checked(const std::string& check_box);
  int Position(const std::string& track_bar);
  std::string ActivePage();
  // A slot's bitmap, or nullptr when the slot holds no graphic.
  const TBitmap* SlotBitmap(const std::string& image);
  bool HoldsGraphic(const std::string& image);
  const std::vector<ShownMessage>& Messages() const { return desktop_.messages; }
  std::optional<ShownMessage> LastMessage() const;
  void ClearMessages() { desktop_.messages.clear(); }
  bool WindowOpen() const { return !form_->Closed(); }
  bool Topmost() const { return desktop_.topmost; }
  int32_t ClientWidth() const { return form_->ClientWidth(); }
  int32_t ClientHeight() const { return form_->ClientHeight(); }

 private:
  TImage& Image(const std::string& name);
  void Dispatch(const std::function<void()>& handler);

  HeadlessDesktop desktop_;
  std::unique_ptr<TApplication> app_;
  std::unique_ptr<TForm1> form_;
};

// ---- fixtures ----
// JPEG files (WriteJpeg, EncodeJpeg, ExifSegment...) are made by
// tests/support/jpeg_writer.h.

// A bitmap of the given size filled by f(x, y) -> TTriple.
template <typename F>
TBitmap MakeBitmap(int32_t w, int32_t h, F f) {
  TBitmap b;
  b.AllocateUninitialized(w, h);
  for (int32_t y = 0; y < h; ++y) {
    TTriple* row = b.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) row[x] = f(x, y);
  }
  return b;
}
TBitmap SolidBitmap(int32_t w, int32_t h, TTriple colour);
// Colours the tests name (B, G, R).
inline constexpr TTriple kWhite{255, 255, 255};
inline constexpr TTriple kRed{0, 0, 255};
inline constexpr TTriple kGreen{0, 255, 0};
inline constexpr TTriple kBlue{255, 0, 0};
inline constexpr TTriple kYellow{0, 255, 255};
// A grey bitmap with the given values, rows top to bottom.
TBitmap GreyBitmap(int32_t w, int32_t h, const std::vector<uint8_t>& values);
// A smooth colour pattern that compresses well and shows orientation.
TBitmap PatternBitmap(int32_t w, int32_t h);
// Random bytes from a seed: every rounding and every channel differs.
TBitmap NoiseBitmap(int32_t w, int32_t h, uint32_t seed);
// The pixels' bytes, rows top to bottom, B G R.
std::vector<uint8_t> Bytes(const TBitmap& bitmap);
// Bytes through the brightness and contrast table of the sliders at t and c.
std::vector<uint8_t> Mapped(std::vector<uint8_t> bytes, int32_t t, int32_t c);
// A whole file's bytes, and writing them.
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh folder for the test, removed at the end of the process.
std::string TempDir();

// A test's own folder with pattern photos written into it on demand.
struct PhotoFolder {
  std::string dir = TempDir();
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // Writes a w x h pattern photo under name and returns its path.
  std::string Photo(const std::string& name, int w, int h) const {
    std::string p = Path(name);
    WriteJpeg(p, PatternBitmap(w, h));
    return p;
  }
};

// The two ways a user opens a file, for tests that hold both to one outcome:
// dropped on the window (as "Open with" does too), or chosen in the dialog
// of 開く.
enum class OpenWay { kDrop, kDialog };
inline constexpr OpenWay kOpenWays[] = {OpenWay::kDrop, OpenWay::kDialog};
// "dropped" or "by the dialog", for a trace.
const char* OpenWayName(OpenWay way);
void OpenFile(User& user, const std::string& path, OpenWay way);

// ---- the read-ahead of the folder's neighbours ----
// The window's desktop reads the neighbours of the photo shown ahead; the
// headless one does not, unless a test turns it on.
void StartReadAhead(User& user);
// Waits until the read-ahead has nothing left to decode.
void WaitForReadAhead(User& user);

}  // namespace lumikado::testing
