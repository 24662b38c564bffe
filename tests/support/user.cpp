/*
 * Runs the program's window with no real desktop. HeadlessDesktop provides the desktop services
 * from queued dialog answers, recorded message boxes, an in-memory clipboard and a map of timers
 * on a virtual clock. User owns that desktop, the application built on it and the form, and sends
 * each scripted action to the form as a handler through the application's Dispatch. Controls are
 * found by component name through Control, then checked by dynamic_cast, with invalid_argument
 * thrown on a mismatch. Answers must be queued before the action that shows a dialog, because each
 * dialog or question takes the front of its queue.
 */
#include "tests/support/user.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "imaging/adjust.h"
#include "platform/exceptions.h"
#include "platform/sysutils.h"

namespace lumikado::testing {

// ---- HeadlessDesktop ----

void HeadlessDesktop::ShowMessage(const std::string& title, const std::string& text) {
  // Plain messages are recorded with yes_no false and flags 0, which tells them apart from
  // question boxes.
  messages.push_back(ShownMessage{title, text, false, 0});
}

int HeadlessDesktop::MessageBox(const std::string& text, const std::string& title, unsigned flags) {
  // With no queued answer the box returns IDYES, so a close question goes through unless a test
  // queued AnswerYesNo(false).
  messages.push_back(ShownMessage{title, text, (flags & MB_YESNO) != 0, flags});
  if (yes_no_answers.empty()) return IDYES;
  int answer = yes_no_answers.front();
  yes_no_answers.pop_front();
  return answer;
}

std::optional<std::string> HeadlessDesktop::OpenDialog(const std::string& filter,
                                                       const std::string& file_name) {
  // Filter and proposed name are stored before the queue is read, so a test can check them even
  // when the dialog is cancelled.
  last_open_filter = filter;
  last_open_name = file_name;
  // An empty queue and a queued nullopt both give nullopt, which the program sees as a cancelled
  // dialog.
  if (open_answers.empty()) return std::nullopt;
  auto answer = open_answers.front();
  open_answers.pop_front();
  return answer;
}

std::optional<std::string> HeadlessDesktop::SaveDialog(const std::string& filter,
                                                       const std::string& file_name) {
  last_save_filter = filter;
  last_save_name = file_name;
  if (save_answers.empty()) return std::nullopt;
  auto answer = save_answers.front();
  save_answers.pop_front();
  return answer;
}

bool HeadlessDesktop::ClipboardHasBitmap() { return clipboard.has_value(); }

TBitmap HeadlessDesktop::ClipboardGetBitmap() {
  // The lock is checked before emptiness, so a locked clipboard throws even when it holds no
  // picture.
  if (clipboard_locked) throw EClipboardException("(別のプログラムが使用中)");
  if (!clipboard) return TBitmap();
  return *clipboard;
}

// The colour profile argument is ignored; only the bitmap is kept.
void HeadlessDesktop::ClipboardSetBitmap(const TBitmap* bitmap,
                                         const std::vector<uint8_t>& /*icc*/) {
  if (clipboard_locked) throw EClipboardException("(別のプログラムが使用中)");
  // Clearing with a null bitmap also counts as a set; a call that throws on the lock does not
  // count.
  ++clipboard_sets;
  if (bitmap) {
    clipboard = *bitmap;
  } else {
    clipboard.reset();
  }
}

void HeadlessDesktop::SetTopmost(bool on) {
  topmost = on;
  ++topmost_calls;
}

// Runs the work inline on the caller's thread. The kind is recorded and on_work_start is called
// before the work receives its progress object.
void HeadlessDesktop::RunLongWork(TLongWorkKind kind, const TLongWork& work) {
  long_works.push_back(kind);
  if (on_work_start) on_work_start(kind);
  TProgress progress;
  // The scripted cancel applies once: cancel_at_poll is reset as soon as it is installed, so only
  // this work is cancelled. The hook cancels at the first poll whose count reaches `at`, so 1
  // cancels at the first poll.
  if (cancel_at_poll) {
    progress.OnPoll = [at = *cancel_at_poll](TProgress& p) {
      if (p.Polls() >= at) p.Cancel();
    };
    cancel_at_poll.reset();
  }
  // Count's destructor stores the poll count in last_work_polls when this function exits, so the
  // count is kept even if the work throws.
  struct Count {
    TProgress& p;
    int64_t& out;
    ~Count() { out = p.Polls(); }
  } count{progress, last_work_polls};
  work(progress);
}

// The map is keyed by the timer, so starting a running timer again replaces its due time. Example:
// now 500 and Interval 100 give 600.
void HeadlessDesktop::StartTimer(TTimer* timer) { timers[timer] = now_ms + timer->Interval; }

// Stopping a timer that is not running leaves the map unchanged.
void HeadlessDesktop::StopTimer(TTimer* timer) { timers.erase(timer); }

// ---- User ----

User::User() {
  // desktop_ is declared before app_ and form_, so it already exists when the application takes
  // its address; the form is built after the application.
  app_ = std::make_unique<TApplication>(&desktop_);
  form_ = std::make_unique<TForm1>();
  form_->Show();
}

// The form is reset before the application, and both go while desktop_ is still alive.
User::~User() {
  form_.reset();
  app_.reset();
}

void User::Dispatch(const std::function<void()>& handler) { app_->Dispatch(handler); }

void User::AnswerOpen(const std::string& path) { desktop_.open_answers.push_back(path); }
void User::CancelOpen() { desktop_.open_answers.push_back(std::nullopt); }
void User::AnswerSave(const std::string& path) { desktop_.save_answers.push_back(path); }
void User::CancelSave() { desktop_.save_answers.push_back(std::nullopt); }
// The answers are stored as IDYES or IDNO and returned by MessageBox in the order they were
// queued.
void User::AnswerYesNo(bool yes) { desktop_.yes_no_answers.push_back(yes ? IDYES : IDNO); }

void User::OpenPhoto(int32_t w, int32_t h) {
  // Process-wide cache: the first OpenPhoto(640, 480) writes the JPEG, and later calls with that
  // size reuse the same path. The folder comes from TempDir, so it is removed at process exit.
  static std::map<std::pair<int32_t, int32_t>, std::string> files;
  std::string& path = files[{w, h}];
  if (path.empty()) {
    path = TempDir() + "/" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
    WriteJpeg(path, PatternBitmap(w, h));
  }
  AnswerOpen(path);
  // The open button's dialog takes the path that was just queued.
  Click("SpeedButton1");
}

void User::PasteAndAdjust(const TBitmap& picture) {
  // The clipboard is filled before the paste button on the edit tab is clicked, and the adjust tab
  // is picked only after that.
  PutOnClipboard(picture);
  PickTab("TabSheet7");
  Click("SpeedButton11");
  PickTab("TabSheet4");
}

TControl& User::Control(const std::string& name) {
  TControl* c = form_->FindComponent(name);
  // Throws instead of returning null, so every caller can dereference the result.
  if (!c) throw std::invalid_argument("no component named " + name);
  return *c;
}

TImage& User::Image(const std::string& name) {
  auto* image = dynamic_cast<TImage*>(&Control(name));
  if (!image) throw std::invalid_argument(name + " is not an image control");
  return *image;
}

void User::Click(const std::string& name) {
  // For check boxes, focus moves only when the box is enabled and showing; Click is called in
  // every case, inside the same event.
  if (auto* box = dynamic_cast<TCheckBox*>(&Control(name))) {
    Dispatch([this, box] {
      if (box->Enabled() && box->Showing()) form_->MoveFocus(box);
      box->Click();
    });
    return;
  }
  auto* button = dynamic_cast<TSpeedButton*>(&Control(name));
  if (!button) throw std::invalid_argument(name + " is not a button");
  // Speed buttons are clicked without moving the focus.
  Dispatch([button] { button->Click(); });
}

void User::PickTab(const std::string& page) {
  auto* sheet = dynamic_cast<TTabSheet*>(&Control(page));
  if (!sheet) throw std::invalid_argument(page + " is not a tab page");
  // The tab pick goes to the sheet's parent strip through UserPick.
  auto* strip = dynamic_cast<TPageControl*>(sheet->Parent());
  Dispatch([strip, sheet] { strip->UserPick(sheet); });
}

void User::PickItem(const std::string& radio_group, int index) {
  auto* group = dynamic_cast<TRadioGroup*>(&Control(radio_group));
  if (!group) throw std::invalid_argument(radio_group + " is not a radio group");
  Dispatch([this, group, index] {
    form_->MoveFocus(group);
    group->UserSelect(index);
  });
}

void User::Slide(const std::string& track_bar, int position) {
  auto* bar = dynamic_cast<TTrackBar*>(&Control(track_bar));
  if (!bar) throw std::invalid_argument(track_bar + " is not a slider");
  Dispatch([this, bar, position] {
    form_->MoveFocus(bar);
    bar->UserMove(position);
  });
}

// Each position is a separate dispatched Track event. EndTrack follows only when let_go is set and
// positions is not empty. Example: {10, 20, 30} gives three Track events, then EndTrack(30).
void User::DragThumb(const std::string& track_bar, const std::vector<int>& positions, bool let_go) {
  auto* bar = dynamic_cast<TTrackBar*>(&Control(track_bar));
  if (!bar) throw std::invalid_argument(track_bar + " is not a slider");
  for (int position : positions) {
    Dispatch([this, bar, position] {
      form_->MoveFocus(bar);
      bar->Track(position);
    });
  }
  if (let_go && !positions.empty())
    Dispatch([bar, last = positions.back()] { bar->EndTrack(last); });
}

// Focus, Type, Key, ResizeClient and CloseWindow call the form directly rather than through
// Dispatch.
void User::Focus(const std::string& name) { form_->UserFocus(&Control(name)); }

void User::Type(const std::u16string& chars) {
  // There is one key press per UTF-16 unit, so a character outside the BMP arrives as two
  // surrogate halves.
  for (char16_t c : chars) form_->UserKeyPress(c);
}

void User::Type(const std::string& utf8) { Type(Utf8ToUtf16(utf8)); }

void User::TypeInto(const std::string& edit, const std::string& text) {
  auto* field = dynamic_cast<TEdit*>(&Control(edit));
  if (!field) throw std::invalid_argument(edit + " is not an edit field");
  form_->UserFocus(field);
  // Select all makes the typed text replace the old text. Empty text sends a backspace instead,
  // which deletes the selection.
  field->SelectAll();
  if (text.empty()) {
    form_->UserKeyPress(u'\b');
  } else {
    Type(text);
  }
}

void User::Key(uint16_t key, TShiftState shift) { form_->UserKeyDown(key, shift); }

void User::CtrlKey(char letter, bool shift) {
  TShiftState s;
  s.Ctrl = true;
  s.Shift = shift;
  // Lower-case letters become upper case because virtual-key codes for letters are upper case: 'v'
  // (118) is sent as 'V' (86).
  Key(static_cast<uint16_t>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter), s);
}

namespace {
// Adds the pressed button to the shift state, so a press reports its own button as held.
TShiftState WithButton(TShiftState s, TMouseButton b) {
  if (b == TMouseButton::mbLeft) s.Left = true;
  if (b == TMouseButton::mbRight) s.Right = true;
  if (b == TMouseButton::mbMiddle) s.Middle = true;
  return s;
}
}  // namespace

void User::MouseDown(const std::string& image, int32_t x, int32_t y, TMouseButton button,
                     TShiftState shift) {
  TImage* img = &Image(image);
  TShiftState s = WithButton(shift, button);
  Dispatch([img, button, s, x, y] { img->MouseDown(button, s, x, y); });
}

// No button is added here: a move reports only the shift state it is given.
void User::MouseMove(const std::string& image, int32_t x, int32_t y, TShiftState shift) {
  TImage* img = &Image(image);
  Dispatch([img, shift, x, y] { img->MouseMove(shift, x, y); });
}

void User::MouseUp(const std::string& image, int32_t x, int32_t y, TMouseButton button,
                   TShiftState shift) {
  TImage* img = &Image(image);
  Dispatch([img, button, shift, x, y] { img->MouseUp(button, shift, x, y); });
}

void User::DoubleClickEvent(const std::string& image) {
  TImage* img = &Image(image);
  Dispatch([img] { img->DblClick(); });
}

void User::DoubleClick(const std::string& image, int32_t x, int32_t y) {
  MouseDown(image, x, y);
  MouseUp(image, x, y);
  // dbl marks the second press with Left and Double. WithButton then sets Left again for mbLeft,
  // which changes nothing.
  TShiftState dbl;
  dbl.Left = true;
  dbl.Double = true;
  DoubleClickEvent(image);
  MouseDown(image, x, y, TMouseButton::mbLeft, dbl);
  MouseUp(image, x, y);
}

void User::Drag(const std::string& image, const std::vector<TPoint>& path) {
  // An empty path does nothing. A single point gives a press and a release at that point, with no
  // move between them.
  if (path.empty()) return;
  TShiftState held;
  held.Left = true;
  MouseDown(image, path.front().X, path.front().Y);
  for (size_t i = 1; i < path.size(); ++i) MouseMove(image, path[i].X, path[i].Y, held);
  MouseUp(image, path.back().X, path.back().Y);
}

void User::ResizeClient(int32_t width, int32_t height) { form_->UserResize(width, height); }

void User::DropFiles(const std::vector<std::string>& paths) {
  TDropFiles drop{paths, false};
  TWMDropFiles msg{&drop, 0};
  // msg and drop live on this stack frame and are captured by reference. This relies on Dispatch
  // running the handler before it returns, so Finished can be read afterwards.
  Dispatch([this, &msg] { form_->WMDropFiles(msg); });
  // The shell's drop is finished on every path.
  if (!drop.Finished) throw std::logic_error("the drop was not finished");
}

void User::CloseWindow() { form_->UserClose(); }

// Each pass scans every timer for the earliest due time no later than end, so timers started or
// stopped by a handler are seen. Because the comparison is strict, equal due times fire in map
// order. Example: a timer with Interval 100 started at 0, then Advance(250), fires at 100 and 200,
// leaves now_ms at 250 and the next due time at 300.
void User::Advance(int64_t ms) {
  const int64_t end = desktop_.now_ms + ms;
  for (;;) {
    TTimer* next = nullptr;
    int64_t due = end + 1;
    for (auto& [timer, when] : desktop_.timers) {
      if (when <= end && when < due) {
        due = when;
        next = timer;
      }
    }
    if (!next) break;
    desktop_.now_ms = due;
    // The timer is rescheduled before Fire runs, so a handler that stops it erases this new entry.
    desktop_.timers[next] = due + next->Interval;  // periodic until stopped
    Dispatch([next] { next->Fire(); });
  }
  desktop_.now_ms = end;
}

// These helpers set the desktop state directly, with no event dispatched and no clipboard_sets
// counted.
void User::PutOnClipboard(const TBitmap& bitmap) { desktop_.clipboard = bitmap; }
void User::ClearClipboard() { desktop_.clipboard.reset(); }
std::optional<TBitmap> User::ClipboardBitmap() const { return desktop_.clipboard; }
void User::LockClipboard(bool locked) { desktop_.clipboard_locked = locked; }

void User::CancelWorkAtPoll(int64_t polls) { desktop_.cancel_at_poll = polls; }

std::string User::Caption(const std::string& name) {
  TControl& c = Control(name);
  // For an edit field the caption is its text.
  if (auto* edit = dynamic_cast<TEdit*>(&c)) return edit->Text();
  return c.Caption();
}

std::string User::Text(const std::string& edit) {
  auto* field = dynamic_cast<TEdit*>(&Control(edit));
  if (!field) throw std::invalid_argument(edit + " is not an edit field");
  return field->Text();
}

bool User::Visible(const std::string& name) { return Control(name).Visible(); }
bool User::Showing(const std::string& name) { return Control(name).Showing(); }
bool User::Enabled(const std::string& name) { return Control(name).Enabled(); }
TRect User::Geometry(const std::string& name) { return Control(name).BoundsRect(); }

int User::ItemIndex(const std::string& radio_group) {
  auto* group = dynamic_cast<TRadioGroup*>(&Control(radio_group));
  if (!group) throw std::invalid_argument(radio_group + " is not a radio group");
  return group->ItemIndex();
}

bool User::Checked(const std::string& check_box) {
  auto* box = dynamic_cast<TCheckBox*>(&Control(check_box));
  if (!box) throw std::invalid_argument(check_box + " is not a check box");
  return box->Checked();
}

int User::Position(const std::string& track_bar) {
  auto* bar = dynamic_cast<TTrackBar*>(&Control(track_bar));
  if (!bar) throw std::invalid_argument(track_bar + " is not a slider");
  return bar->Position();
}

std::string User::ActivePage() {
  TTabSheet* page = form_->PageControl1->ActivePage();
  // Returns an empty string when no page is active.
  return page ? page->Name() : std::string();
}

const TBitmap* User::SlotBitmap(const std::string& image) {
  return Image(image).Picture().Graphic();
}

bool User::HoldsGraphic(const std::string& image) { return Image(image).HoldsGraphic(); }

std::optional<ShownMessage> User::LastMessage() const {
  if (desktop_.messages.empty()) return std::nullopt;
  return desktop_.messages.back();
}

// ---- fixtures ----

TBitmap SolidBitmap(int32_t w, int32_t h, TTriple colour) {
  return MakeBitmap(w, h, [colour](int32_t, int32_t) { return colour; });
}

// Values are read row by row at y*w + x and must hold at least w*h entries. Example: with w = 3,
// pixel (1, 2) reads values[7].
TBitmap GreyBitmap(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
  return MakeBitmap(w, h, [&](int32_t x, int32_t y) {
    const uint8_t v = values[static_cast<size_t>(y) * w + x];
    return TTriple{v, v, v};
  });
}

TBitmap PatternBitmap(int32_t w, int32_t h) {
  return MakeBitmap(w, h, [w, h](int32_t x, int32_t y) {
    // Blue rises across x, green down y, and red along the diagonal; integer division truncates.
    // Example: w = 5 and x = 2 give 255*2/4 = 127. max(..., 1) keeps a 1-pixel width or height
    // from dividing by zero.
    return TTriple{static_cast<uint8_t>(255 * x / std::max(w - 1, 1)),
                   static_cast<uint8_t>(255 * y / std::max(h - 1, 1)),
                   static_cast<uint8_t>(255 * (x + y) / std::max(w + h - 2, 1))};
  });
}

TBitmap NoiseBitmap(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  // The generator is captured by reference and draws three values per pixel in row order, so
  // within one build the same seed and size give the same bytes.
  return MakeBitmap(w, h, [&](int32_t, int32_t) {
    return TTriple{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                   static_cast<uint8_t>(byte(rng))};
  });
}

std::vector<uint8_t> Bytes(const TBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(bitmap.ScanLine(y));
    // Copies exactly 3*Width bytes per row, so the result is Width*Height*3 bytes long.
    out.insert(out.end(), row, row + 3 * static_cast<size_t>(bitmap.Width()));
  }
  return out;
}

// bytes is taken by value, so the caller's vector is not changed. The same table applies to all
// three channels.
std::vector<uint8_t> Mapped(std::vector<uint8_t> bytes, int32_t t, int32_t c) {
  const auto table = BrightnessContrastTable(t, c);
  for (uint8_t& b : bytes) b = table[b];
  return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file leaves the stream failed, which gives an empty range and so an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir() {
  namespace fs = std::filesystem;
  static int counter = 0;
  // The process id and a process-wide counter make each folder distinct across parallel test
  // processes and repeated calls.
  fs::path base = fs::temp_directory_path() /
                  ("lumikado-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(base);
  // Built on the first call, its destructor removes every folder at process exit. The error_code
  // overload keeps a removal failure there from throwing.
  static struct Cleanup {
    std::vector<fs::path> dirs;
    ~Cleanup() {
      std::error_code ec;
      for (auto& d : dirs) fs::remove_all(d, ec);
    }
  } cleanup;
  cleanup.dirs.push_back(base);
  return base.string();
}

const char* OpenWayName(OpenWay way) { return way == OpenWay::kDrop ? "dropped" : "by the dialog"; }

// Both ways end in the same program path for the file: a drop event, or a queued answer followed
// by the open button.
void OpenFile(User& user, const std::string& path, OpenWay way) {
  if (way == OpenWay::kDrop) {
    user.DropFiles({path});
  } else {
    user.AnswerOpen(path);
    user.Click("SpeedButton1");
  }
}

void StartReadAhead(User& user) { user.form().read_ahead.SetEnabled(true); }

void WaitForReadAhead(User& user) { user.form().read_ahead.WaitUntilIdle(); }

}  // namespace lumikado::testing
