// The whole window driven by random sequences of user actions, decoded from
// the input bytes, through the same driver the behaviour tests use. After
// every action the window must keep the user's promises:
//   - a fitted view is the fitted size at the picture area's corner, a view
//     at actual size has the picture's size within the bounds of panning;
//   - the resize tab's size line names the working copy's size;
//   - the overlay is shown only on the trimming tab, over the view;
//   - a trim cuts exactly the region that 「トリミングの大きさ」 named, where
//     the frame on screen put it, or nothing when no frame was on screen;
//   - an undo brings back exactly what it kept, and only a picture that this
//     picture came from (after a step of the history, any picture shown);
//   - a step back then forward (or forward then back) gives the same pixels,
//     sliders and names, byte for byte, and no step shows a picture the
//     session did not show before;
//   - after 削除 and its timer, a good file opens;
//   - closing with a picture shown asks first, and "No" keeps the window;
//   - every message box carries one of the program's own texts;
//   - a picture that counts as unchanged (PictureChanged() false, so the
//     neighbour buttons may replace it without a word) is its file's
//     decoded pixels exactly.
// The one allowance: between the two passes of a clear (200 ms) a slot may
// be emptied under a picture brought in meanwhile, by design.
// Pictures stay at most 64 x 64 pixels so that each input runs in
// milliseconds.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/texts.h"
#include "fuzz/seed_jpegs.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"
#include "rules/geometry.h"
#include "rules/placement.h"
#include "tests/support/user.h"

namespace fs = std::filesystem;
using lumikado::Extent;
using lumikado::TBitmap;
using lumikado::TPoint;
using lumikado::TRect;
using lumikado::TTriple;
using lumikado::layout::kTabBand;
using lumikado::testing::User;

namespace {

// The files the open dialog and drops can choose, rewritten before every
// input: a save may have replaced one of them.
struct Files {
  fs::path dir;
  std::map<std::string, std::vector<uint8_t>> contents;
  std::vector<std::string> choices;  // what a dialog or a drop can name
  std::string good;                  // opened after 削除
  std::vector<uint8_t> good_bytes;
  int good_w = 40, good_h = 30;

  Files() {
    using lumikado::fuzz::EncodeSeedJpeg;
    using lumikado::fuzz::SeedKind;
    dir = fs::temp_directory_path() / ("lumikado-window-fuzz-" + std::to_string(::getpid()));
    contents["good.jpg"] = EncodeSeedJpeg(SeedKind::kBaseline, good_w, good_h);
    contents["tiny.jpg"] = EncodeSeedJpeg(SeedKind::kBaseline, 1, 1);
    contents["tall.jpg"] = EncodeSeedJpeg(SeedKind::kProgressive, 7, 64);
    contents["wide.jpg"] = EncodeSeedJpeg(SeedKind::kRestart, 64, 3);
    contents["grey.jpg"] = EncodeSeedJpeg(SeedKind::kGrey, 33, 17);
    contents["cmyk.jpg"] = EncodeSeedJpeg(SeedKind::kCmyk, 16, 24);
    contents["写真.jpg"] = EncodeSeedJpeg(SeedKind::kExif, 24, 16);
    std::vector<uint8_t> cut = contents["good.jpg"];
    cut.resize(cut.size() / 2);
    contents["truncated.jpg"] = cut;
    contents["empty.jpg"] = {};
    contents["text.jpg"] = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
    for (const auto& [name, bytes] : contents) choices.push_back((dir / name).string());
    choices.push_back((dir / "missing.jpg").string());
    choices.push_back((dir / "folder.jpg").string());
    good = (dir / "good.jpg").string();
    good_bytes = contents["good.jpg"];
  }

  void Reset() {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "folder.jpg");
    for (const auto& [name, bytes] : contents) lumikado::testing::WriteBytes(dir / name, bytes);
    // The numbered save writes into the current folder.
    fs::current_path(dir);
  }

  ~Files() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

std::string Text(const TRect& r) {
  return "{" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
         std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + "}";
}

struct Picture {
  int32_t w = -1, h = -1;
  std::vector<uint8_t> bytes;
  bool operator==(const Picture&) const = default;
};

Picture PictureOf(const TBitmap* b) {
  if (!b) return {};
  return {b->Width(), b->Height(), lumikado::testing::Bytes(*b)};
}

std::string Describe(const Picture& p) {
  if (p.w < 0) return "no picture";
  return std::to_string(p.w) + " x " + std::to_string(p.h);
}

// The region of a picture, or no picture when it reaches outside.
Picture Region(const Picture& p, const TRect& r) {
  if (r.Left < 0 || r.Top < 0 || r.Right > p.w || r.Bottom > p.h || r.Width() <= 0 ||
      r.Height() <= 0)
    return {};
  Picture out{r.Width(), r.Height(), {}};
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const auto row = p.bytes.begin() + (static_cast<size_t>(y) * p.w + r.Left) * 3;
    out.bytes.insert(out.bytes.end(), row, row + static_cast<ptrdiff_t>(r.Width()) * 3);
  }
  return out;
}

class Session {
 public:
  Session(const uint8_t* data, size_t size) : in_(data, size) {}

  void Run() {
    if (in_.ConsumeBool()) {
      Log("OpenPhoto");
      user_.OpenPhoto(in_.ConsumeIntegralInRange(1, 64), in_.ConsumeIntegralInRange(1, 64));
      NewPicture();
      shown_.push_back(View());
      Check();
    }
    for (int step = 0; step < 64 && in_.remaining_bytes() > 0 && user_.WindowOpen(); ++step) {
      const Picture before = View(), loaded = PictureOf(user_.SlotBitmap("Image2"));
      (this->*Pick(Actions()))();
      // A picture opened, dropped or pasted (a new loaded copy) starts a new
      // lineage for the undo; every other change of the view continues it.
      const Picture now = View();
      if (history_moved_) {
        history_moved_ = false;
        lineage_ = shown_;
      } else if (PictureOf(user_.SlotBitmap("Image2")) != loaded && user_.HoldsGraphic("Image2")) {
        NewPicture();
      } else if (now != before && now.w >= 0) {
        lineage_.push_back(now);
      }
      if (std::find(shown_.begin(), shown_.end(), now) == shown_.end()) shown_.push_back(now);
      if (trace_) Trace();
      Check();
    }
  }

 private:
  // One user action, decoded from the input.
  using Action = void (Session::*)();
  static const std::vector<Action>& Actions() {
    static const std::vector<Action> actions = {
        &Session::PickTab,      &Session::ClickButton, &Session::Open,    &Session::Save,
        &Session::PickItem,     &Session::Slide,       &Session::Type,    &Session::Drag,
        &Session::MouseEvent,   &Session::Resize,      &Session::CtrlKey, &Session::Clipboard,
        &Session::Drop,         &Session::Close,       &Session::Advance, &Session::FocusElsewhere,
        &Session::UndoOrDelete, &Session::History,
    };
    return actions;
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[in_.ConsumeIntegralInRange<size_t>(0, items.size() - 1)];
  }

  void Log(std::string s) { steps_.push_back(std::move(s)); }
  Picture View() { return PictureOf(user_.SlotBitmap("Image1")); }
  void NewPicture() { lineage_ = {View()}; }

  // With LUMIKADO_FUZZ_TRACE set, each action is printed with the state it left.
  void Trace() {
    std::fprintf(stderr, "%-60s view %s at %s, working copy %s, %s, \"%s\"%s\n",
                 steps_.empty() ? "" : steps_.back().c_str(), Describe(View()).c_str(),
                 Text(user_.Geometry("Image1")).c_str(),
                 Describe(PictureOf(user_.SlotBitmap("Image3"))).c_str(),
                 user_.ActivePage().c_str(), user_.Caption("Label3").c_str(),
                 user_.form().Timer1->Enabled() ? ", clearing" : "");
  }

  [[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "window invariant broken: %s\nafter these actions:\n", what.c_str());
    for (const auto& s : steps_) std::fprintf(stderr, "  %s\n", s.c_str());
    std::abort();
  }

  bool Clearing() { return user_.form().Timer1->Enabled(); }

  std::string FileChoice() { return Pick(TheFiles().choices); }

  // A user reaches a control by picking its tab first; false when the window
  // will not show it (a working tab without a picture).
  bool Reach(const std::string& name) {
    if (user_.Showing(name)) return true;
    for (lumikado::TControl* c = &user_.Control(name); c; c = c->Parent()) {
      if (auto* page = dynamic_cast<lumikado::TTabSheet*>(c)) {
        Log("PickTab " + page->Name());
        user_.PickTab(page->Name());
        break;
      }
    }
    return user_.Showing(name);
  }

  TPoint PointIn(const std::string& image) {
    const TRect r = user_.Geometry(image);
    return {in_.ConsumeIntegralInRange(-8, r.Width() + 8),
            in_.ConsumeIntegralInRange(-8, r.Height() + 8)};
  }

  std::string Number() {
    switch (in_.ConsumeIntegralInRange(0, 7)) {
      case 0:
        return "";
      case 1:
        return std::to_string(in_.ConsumeIntegralInRange(-3, 3));
      case 2:
        return in_.PickValueInArray<std::string>(
            {"x", "1e3", " 5", "+7", "0x10", "2147483648", "-2147483648"});
      case 3:
        return std::to_string(in_.ConsumeIntegralInRange(65000, 66000));  // the largest sides
      default:
        return std::to_string(in_.ConsumeIntegralInRange(1, 80));
    }
  }

  // ---- the actions ----

  void PickTab() {
    const std::string tab =
        in_.PickValueInArray<std::string>({"TabSheet1", "TabSheet7", "TabSheet2", "TabSheet3",
                                           "TabSheet4", "TabSheet5", "TabSheet6"});
    Log("PickTab " + tab);
    ExpectCloseQuestion([&] { user_.PickTab(tab); }, tab == "TabSheet6");
  }

  void ClickButton() {
    const std::string button = in_.PickValueInArray<std::string>(
        {"SpeedButton3", "SpeedButton5", "SpeedButton9", "SpeedButton10", "SpeedButton11",
         "SpeedButton12", "SpeedButton13", "SpeedButton14", "SpeedButton15", "SpeedButton16",
         "SpeedButton17", "SpeedButton18"});
    if (!Reach(button)) return;
    if (button == "SpeedButton3" && !ResizeIsSmall()) return;
    Log("Click " + button);
    if (button == "SpeedButton5") return Trim([&] { user_.Click(button); });
    user_.Click(button);
  }

  void Open() {
    const std::string path = FileChoice();
    if (!Reach("SpeedButton1")) return;
    Log("Open " + path);
    if (in_.ConsumeIntegralInRange(0, 7) == 0) {
      user_.CancelOpen();
    } else {
      user_.AnswerOpen(path);
    }
    user_.Click("SpeedButton1");
    user_.desktop().open_answers.clear();  // unused when a picture was shown
  }

  void Save() {
    if (!Reach("SpeedButton2")) return;
    Log("Save");
    if (in_.ConsumeIntegralInRange(0, 3) == 0) {
      user_.CancelSave();
    } else {
      user_.AnswerSave(FileChoice());
    }
    user_.AnswerYesNo(in_.ConsumeBool());  // a question about replacing a file
    user_.Click("SpeedButton2");
    user_.desktop().save_answers.clear();
    user_.desktop().yes_no_answers.clear();
  }

  void PickItem() {
    const bool trim = in_.ConsumeBool();
    const int item = trim ? in_.ConsumeIntegralInRange(-1, 6) : in_.ConsumeIntegralInRange(-1, 3);
    const std::string group = trim ? "RadioGroup2" : "RadioGroup1";
    if (!Reach(group)) return;
    Log("PickItem " + group + " " + std::to_string(item));
    user_.PickItem(group, item);
  }

  void Slide() {
    const std::string bar = in_.ConsumeBool() ? "TrackBar1" : "TrackBar2";
    const int position = in_.ConsumeIntegralInRange(-12, 12);
    if (!Reach(bar)) return;
    Log("Slide " + bar + " " + std::to_string(position));
    user_.Slide(bar, position);
  }

  void Type() {
    if (in_.ConsumeIntegralInRange(0, 3) == 0) {
      // Keys as they come, to whichever control has the focus.
      static const std::u16string kKeys = u"0123456789-\b pilorex";
      std::u16string keys(in_.ConsumeIntegralInRange<size_t>(1, 8), u' ');
      for (char16_t& k : keys) k = kKeys[in_.ConsumeIntegralInRange<size_t>(0, kKeys.size() - 1)];
      Log("Type \"" + lumikado::Utf16ToUtf8(keys) + "\"");
      user_.Type(keys);
      return;
    }
    const std::string edit = in_.ConsumeBool() ? "Edit1" : "Edit2";
    const std::string text = Number();
    if (!Reach(edit)) return;
    Log("TypeInto " + edit + " \"" + text + "\"");
    user_.TypeInto(edit, text);
  }

  void Drag() {
    const std::string image = in_.ConsumeBool() ? "Image1" : "Image4";
    if (!user_.Showing(image)) return;
    std::vector<TPoint> path(in_.ConsumeIntegralInRange<size_t>(1, 4));
    std::string text = "Drag " + image;
    for (TPoint& p : path) {
      p = PointIn(image);
      text += " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
    }
    Log(text);
    user_.Drag(image, path);
  }

  // Unpaired mouse events, as a release outside the window leaves them.
  void MouseEvent() {
    const std::string image = in_.ConsumeBool() ? "Image1" : "Image4";
    if (!user_.Showing(image)) return;
    const TPoint p = PointIn(image);
    const std::string where = image + " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
    lumikado::TShiftState held;
    held.Left = true;
    switch (in_.ConsumeIntegralInRange(0, 4)) {
      case 0:
        Log("MouseDown " + where);
        return user_.MouseDown(image, p.X, p.Y);
      case 1:
        Log("MouseMove " + where);
        return user_.MouseMove(image, p.X, p.Y, held);
      case 2:
        Log("MouseUp " + where);
        return user_.MouseUp(image, p.X, p.Y);
      case 3:
        Log("RightDown " + where);
        return user_.MouseDown(image, p.X, p.Y, lumikado::TMouseButton::mbRight);
      default:
        // A double click delivers a press and a release, then the double
        // click, then a second press and release.
        Log("DoubleClick " + where);
        user_.MouseDown(image, p.X, p.Y);
        user_.MouseUp(image, p.X, p.Y);
        if (image == "Image4") {
          Trim([&] { user_.DoubleClickEvent(image); });
        } else {
          user_.DoubleClickEvent(image);
        }
        lumikado::TShiftState dbl = held;
        dbl.Double = true;
        user_.MouseDown(image, p.X, p.Y, lumikado::TMouseButton::mbLeft, dbl);
        user_.MouseUp(image, p.X, p.Y);
        return;
    }
  }

  void Resize() {
    const int w = in_.ConsumeIntegralInRange(0, 900), h = in_.ConsumeIntegralInRange(0, 700);
    Log("ResizeClient " + std::to_string(w) + " x " + std::to_string(h));
    user_.ResizeClient(w, h);
  }

  void CtrlKey() {
    const char key = in_.PickValueInArray({'x', 'c', 'v', 'p', 'n'});
    if (key == 'p' || key == 'n') {
      Log(key == 'p' ? "Key PageUp" : "Key PageDown");
      return user_.Key(key == 'p' ? lumikado::VK_PRIOR : lumikado::VK_NEXT);
    }
    Log(std::string("CtrlKey ") + key);
    user_.CtrlKey(key);
  }

  void Clipboard() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        Log("ClearClipboard");
        return user_.ClearClipboard();
      case 1: {
        const bool locked = in_.ConsumeBool();
        Log(locked ? "LockClipboard" : "UnlockClipboard");
        return user_.LockClipboard(locked);
      }
      default: {
        const int w = in_.ConsumeIntegralInRange(0, 64), h = in_.ConsumeIntegralInRange(0, 64);
        const uint8_t seed = in_.ConsumeIntegral<uint8_t>();
        Log("PutOnClipboard " + std::to_string(w) + " x " + std::to_string(h));
        user_.PutOnClipboard(lumikado::testing::MakeBitmap(w, h, [seed](int32_t x, int32_t y) {
          return TTriple{static_cast<uint8_t>(x * 4 + seed), static_cast<uint8_t>(y * 4),
                         static_cast<uint8_t>(seed ^ (x + y))};
        }));
        return;
      }
    }
  }

  void Drop() {
    std::vector<std::string> paths(in_.ConsumeIntegralInRange<size_t>(0, 2));
    std::string text = "DropFiles";
    for (auto& p : paths) {
      p = FileChoice();
      text += " " + p;
    }
    Log(text);
    user_.DropFiles(paths);
  }

  void Close() {
    const bool yes = in_.ConsumeBool();
    Log(std::string("CloseWindow, answering ") + (yes ? "Yes" : "No"));
    user_.AnswerYesNo(yes);
    ExpectCloseQuestion([&] { user_.CloseWindow(); }, true);
    user_.desktop().yes_no_answers.clear();
  }

  void Advance() {
    const int ms = in_.ConsumeIntegralInRange(0, 400);
    Log("Advance " + std::to_string(ms));
    user_.Advance(ms);
  }

  // Tab or Shift+Tab, or a click on another control: the focus moves to a
  // control on screen.
  void FocusElsewhere() {
    const std::string name = in_.PickValueInArray<std::string>(
        {"PageControl1", "RadioGroup1", "RadioGroup2", "Edit1", "Edit2", "TrackBar1", "TrackBar2"});
    if (!user_.Showing(name)) return;
    Log("Focus " + name);
    user_.Focus(name);
  }

  void UndoOrDelete() {
    if (in_.ConsumeIntegralInRange(0, 2) < 2) {
      const std::string button = in_.ConsumeBool() ? "SpeedButton4" : "SpeedButton6";
      if (!Reach(button)) return;
      Log("Undo by " + button);
      const bool enabled = user_.Enabled(button);
      const Picture kept = PictureOf(user_.SlotBitmap("Image5"));
      user_.Click(button);
      if (!enabled) return;
      const Picture view = View();
      if (view != kept)
        Fail("the undo shows " + Describe(view) + ", it had kept " + Describe(kept));
      if (PictureOf(user_.SlotBitmap("Image3")) != kept) Fail("the undo left another working copy");
      bool ours = false;
      for (const Picture& p : lineage_) ours |= p == view;
      if (!ours) Fail("the undo brought back a picture this one did not come from");
      return;
    }
    if (!Reach("SpeedButton7")) return;
    Log("削除, Timer1, then open " + TheFiles().good);
    user_.Click("SpeedButton7");
    user_.Advance(200);
    const size_t messages = user_.Messages().size();
    // A save may have replaced the file; it is written anew.
    lumikado::testing::WriteBytes(TheFiles().good, TheFiles().good_bytes);
    user_.AnswerOpen(TheFiles().good);
    user_.Click("SpeedButton1");
    user_.desktop().open_answers.clear();
    const Picture view = View();
    if (user_.Messages().size() != messages)
      Fail("after 削除 opening a good file says \"" + user_.Messages().back().text + "\"");
    if (view.w != TheFiles().good_w || view.h != TheFiles().good_h)
      Fail("after 削除 opening the good file shows " + Describe(view));
  }

  // What a step of the history puts back, as far as the user can tell.
  struct State {
    Picture view, work;
    int brightness = 0, contrast = 0;
    std::string filname, origin;
    lumikado::TPhotoMetadata metadata;
    bool operator==(const State&) const = default;
  };
  State Now() {
    const auto& f = user_.form();
    return {View(),
            PictureOf(user_.SlotBitmap("Image3")),
            user_.Position("TrackBar1"),
            user_.Position("TrackBar2"),
            f.filname,
            f.origin,
            f.metadata};
  }

  // 操作を戻す or やり直す by its button or its key, and at times the other one
  // at once, which must give back the state exactly.
  void History() {
    const bool back = in_.ConsumeBool(), by_key = in_.ConsumeBool();
    const std::string button = back ? "SpeedButton19" : "SpeedButton20";
    if (!by_key && !Reach(button)) return;
    auto press = [&](bool b) {
      const std::string name = b ? "SpeedButton19" : "SpeedButton20";
      Log(std::string(b ? "back" : "forward") + (by_key ? " by key" : " by " + name));
      // A size field with the focus keeps the keys for its text.
      if (by_key && user_.form().ActiveControl() &&
          user_.form().ActiveControl()->Kind() == lumikado::TControlKind::Edit) {
        user_.Focus("PageControl1");
      }
      if (by_key) {
        user_.CtrlKey(b ? 'z' : (in_.ConsumeBool() ? 'y' : 'z'), !b);
      } else {
        user_.Click(name);
      }
    };
    const State before = Now();
    const bool could = user_.Enabled(button);
    press(back);
    history_moved_ = true;
    const Picture view = View();
    if (std::find(shown_.begin(), shown_.end(), view) == shown_.end())
      Fail("a step of the history shows " + Describe(view) + ", which the session never showed");
    if (!could || !in_.ConsumeBool()) return;
    press(!back);
    if (Now() != before)
      Fail("a step of the history and its way back differ from where they began");
  }

  // ---- the invariants that need the state before an action ----

  // A trim cuts exactly the region that Label14 named, where the frame put
  // it, or changes nothing when no frame was on screen.
  template <typename F>
  void Trim(F act) {
    auto& f = user_.form();
    const Picture view = View(), kept = PictureOf(user_.SlotBitmap("Image5"));
    const Picture work = PictureOf(user_.SlotBitmap("Image3"));
    const bool on_screen = FrameOnScreen();
    const std::string label = user_.Caption("Label14");
    const TPoint corner{f.crop.x1(), f.crop.y1()};
    const Extent shown{user_.Geometry("Image1").Width(), user_.Geometry("Image1").Height()};
    act();
    const Picture after = View();
    if (after == view && PictureOf(user_.SlotBitmap("Image5")) == kept) return;
    if (!on_screen) Fail("a trim cut the picture with no frame on screen");
    int32_t w = 0, h = 0;
    if (std::sscanf(label.c_str(), "トリミングの大きさ:%d×%d", &w, &h) != 2)
      Fail("a trim cut the picture while the label read \"" + label + "\"");
    const TRect crop =
        lumikado::trim::CropRect(corner, Extent{w, h}, shown, Extent{work.w, work.h});
    if (after != Region(work, crop))
      Fail("a trim of " + label + " at (" + std::to_string(corner.X) + ", " +
           std::to_string(corner.Y) + ") gave " + Describe(after) + ", not the region " +
           Text(crop) + " of the " + Describe(work) + " working copy");
  }

  // Some pixel of the frame shows over the view.
  bool FrameOnScreen() {
    if (!user_.Showing("Image4")) return false;
    const TBitmap* overlay = user_.SlotBitmap("Image4");
    if (!overlay) return false;
    const TRect v = user_.Geometry("Image4");
    for (int32_t y = 0; y < std::min(v.Height(), overlay->Height()); ++y)
      for (int32_t x = 0; x < std::min(v.Width(), overlay->Width()); ++x)
        if (overlay->Pixel(x, y) != TTriple{255, 255, 255}) return true;
    return false;
  }

  // The resampler runs only for small targets, or sizes it refuses at once.
  bool ResizeIsSmall() {
    try {
      const int64_t w = lumikado::StrToInt(user_.Text("Edit1"));
      const int64_t h = lumikado::StrToInt(user_.Text("Edit2"));
      return w * h <= 128 * 128 || std::max(w, h) > lumikado::kMaxPixels || w <= 0 || h <= 0;
    } catch (const lumikado::Exception&) {
      return true;  // refused before any work
    }
  }

  template <typename F>
  void ExpectCloseQuestion(F act, bool closing) {
    const bool shown = user_.form().PictureShown();
    const std::deque<int> answers = user_.desktop().yes_no_answers;
    const size_t before = user_.Messages().size();
    act();
    if (!closing) return;
    bool asked = false;
    for (size_t i = before; i < user_.Messages().size(); ++i) asked |= user_.Messages()[i].yes_no;
    if (shown && !asked) Fail("the window closed with a picture shown and asked nothing");
    if (!shown && asked) Fail("closing without a picture asked a question");
    const bool no = asked && !answers.empty() && answers.front() == lumikado::IDNO;
    if (no && !user_.WindowOpen()) Fail("answering No to the close question closed the window");
  }

  // ---- the invariants after every action ----

  void Check() {
    for (const auto& m : user_.Messages())
      if (!lumikado::texts::IsOwnMessage(m.text))
        Fail("a message box shows a text that is not the program's: \"" + m.text + "\"");
    if (!user_.WindowOpen()) return;
    if (user_.Visible("Image4") && user_.ActivePage() != "TabSheet2")
      Fail("the overlay is shown on " + user_.ActivePage());
    if (Clearing()) return;
    const TBitmap* shown = user_.SlotBitmap("Image1");
    if (!shown || shown->Empty()) return;
    CheckView(*shown);
    const TRect view = user_.Geometry("Image1");
    if (user_.Showing("Image4") && user_.Geometry("Image4") != view)
      Fail("the overlay lies at " + Text(user_.Geometry("Image4")) + " over a view at " +
           Text(view));
    CheckUnchangedIsItsFile(*shown);
    const TBitmap* work = user_.SlotBitmap("Image3");
    if (user_.ActivePage() == "TabSheet3" && user_.HoldsGraphic("Image2") && work) {
      const std::string want =
          lumikado::texts::Format(lumikado::texts::kCurrentSize,
                                  {std::to_string(work->Width()), std::to_string(work->Height())});
      if (user_.Caption("Label3") != want)
        Fail("the resize tab says \"" + user_.Caption("Label3") + "\" for a " +
             Describe(PictureOf(work)) + " working copy");
    }
  }

  // Work that is in no file counts as a change, or the next photo would
  // replace it without a question.
  void CheckUnchangedIsItsFile(const TBitmap& shown) {
    const auto& f = user_.form();
    if (f.PictureChanged()) return;
    if (f.origin.empty())
      Fail("a " + Describe(PictureOf(&shown)) + " picture from no file counts as unchanged");
    Picture file;
    try {
      lumikado::TJPEGImage jpeg;
      jpeg.LoadFromFile(f.origin);
      TBitmap decoded;
      jpeg.DecodeTo(decoded);
      file = PictureOf(&decoded);
    } catch (const lumikado::Exception& e) {
      Fail("the file of an unchanged picture, " + f.origin + ", does not open: " + e.Message());
    }
    if (PictureOf(&shown) != file)
      Fail("the picture shown differs from its file " + f.origin + " (" + Describe(file) +
           ") and counts as unchanged");
  }

  void CheckView(const TBitmap& shown) {
    const TRect view = user_.Geometry("Image1");
    const TRect area{0, kTabBand, user_.ClientWidth(), user_.ClientHeight()};
    const Extent picture{shown.Width(), shown.Height()};
    if (!user_.Visible("Image1")) Fail("the view is hidden");
    if (user_.Caption("SpeedButton14") == lumikado::texts::kOfferActualSize) {
      const Extent fitted =
          lumikado::view::FittedSize(picture, Extent{area.Width(), area.Height()});
      const TRect want{0, kTabBand, fitted.width, kTabBand + fitted.height};
      if (view != want)
        Fail("a fitted " + Describe(PictureOf(&shown)) + " picture is shown at " + Text(view) +
             ", not " + Text(want));
      return;
    }
    const Extent size{view.Width(), view.Height()};
    if (size != picture)
      Fail("at actual size a " + Describe(PictureOf(&shown)) + " picture is shown at " +
           Text(view));
    const TPoint at{view.Left, view.Top};
    if (lumikado::view::KeepPanned(at, size, area) != at)
      Fail("at actual size the view lies at " + Text(view) + ", past the pan bounds of " +
           Text(area));
  }

  FuzzedDataProvider in_;
  bool trace_ = std::getenv("LUMIKADO_FUZZ_TRACE") != nullptr;
  User user_;
  std::vector<std::string> steps_;
  std::vector<Picture> lineage_;
  std::vector<Picture> shown_ = {Picture{}};  // every view the session showed, the empty one first
  bool history_moved_ = false;                // the pictures this picture came from, as shown
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheFiles().Reset();
  Session(data, size).Run();
  return 0;
}
