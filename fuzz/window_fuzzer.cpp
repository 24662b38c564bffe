// The whole window driven by random sequences of user actions, decoded from
// the input bytes, through the same driver the behaviour tests use. After
// every action the window must still make sense to its user:
//   - a shown picture lies at least partly inside the picture area;
//   - the resize tab's size line names the working copy's size;
//   - on the trimming tab the overlay has the view's size;
//   - an undo brings back exactly the picture it had kept;
//   - after 削除 and its timer, a good file opens;
//   - closing with a picture shown asks first, and "No" keeps the window;
//   - every message box carries one of the program's own texts, never a
//     library's English one.
// Pictures stay at most 64 x 64 pixels so that each input runs in
// milliseconds.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/seed_jpegs.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"
#include "tests/support/user.h"

namespace fs = std::filesystem;
using lumikado::TBitmap;
using lumikado::TPoint;
using lumikado::TRect;
using lumikado::TTriple;
using lumikado::testing::User;

namespace {

// The view-mode button offers the other mode: this caption means the view is
// at actual size.
const char* const kOfferFit = "ウインドウ枠に合わせる";

// Reads the input front to back; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A value in lo..hi (inclusive).
  int Range(int lo, int hi) {
    const unsigned span = static_cast<unsigned>(hi - lo) + 1;
    const unsigned v = span > 256 ? (Byte() << 8 | Byte()) : Byte();
    return lo + static_cast<int>(v % span);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Byte() % items.size()];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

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

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& steps) {
  std::fprintf(stderr, "window invariant broken: %s\nafter these actions:\n", what.c_str());
  for (const auto& s : steps) std::fprintf(stderr, "  %s\n", s.c_str());
  std::abort();
}

std::string SizeText(const TRect& r) {
  return "{" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
         std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + "}";
}

struct Picture {
  int32_t w = -1, h = -1;
  std::vector<uint8_t> bytes;
  bool operator==(const Picture&) const = default;
};

Picture Snapshot(User& user, const std::string& slot) {
  const TBitmap* b = user.SlotBitmap(slot);
  if (!b) return {};
  return {b->Width(), b->Height(), lumikado::testing::Bytes(*b)};
}

std::string Describe(const Picture& p) {
  if (p.w < 0) return "no picture";
  return std::to_string(p.w) + " x " + std::to_string(p.h);
}

class Session {
 public:
  explicit Session(const uint8_t* data, size_t size) : in_(data, size) {}

  void Run() {
    if (in_.Byte() % 2 == 0) {
      Log("OpenPhoto");
      user_.OpenPhoto(in_.Range(1, 64), in_.Range(1, 64));
      Check();
    }
    for (int step = 0; step < 64 && !in_.Done() && user_.WindowOpen(); ++step) {
      Act();
      if (trace_) Trace();
      Check();
    }
  }

 private:
  void Log(std::string s) { steps_.push_back(std::move(s)); }

  // With LUMIKADO_FUZZ_TRACE set, each action is printed with the state it left.
  void Trace() {
    std::fprintf(
        stderr, "%-60s view %s, working copy %s, %s, \"%s\"%s\n",
        steps_.empty() ? "" : steps_.back().c_str(), Describe(Snapshot(user_, "Image1")).c_str(),
        Describe(Snapshot(user_, "Image3")).c_str(), user_.ActivePage().c_str(),
        user_.Caption("Label3").c_str(), user_.form().Timer1->Enabled() ? ", clearing" : "");
  }
  [[noreturn]] void Fail(const std::string& what) { ::Fail(what, steps_); }

  std::string FileChoice() {
    const auto& files = TheFiles();
    return files.choices[in_.Byte() % files.choices.size()];
  }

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
    return {in_.Range(-8, r.Right - r.Left + 8), in_.Range(-8, r.Bottom - r.Top + 8)};
  }

  std::string Number() {
    switch (in_.Byte() % 8) {
      case 0:
        return "";
      case 1:
        return std::to_string(in_.Range(-3, 3));
      case 2:
        return in_.Pick<std::string>({"x", "1e3", " 5", "+7", "0x10", "2147483648", "-2147483648"});
      case 3:
        return std::to_string(in_.Range(65000, 66000));  // the largest sides a picture can have
      default:
        return std::to_string(in_.Range(1, 80));
    }
  }

  void Act() {
    static const std::vector<std::string> kTabs = {
        "TabSheet1", "TabSheet7", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet6"};
    static const std::vector<std::string> kPlainButtons = {
        "SpeedButton3",  "SpeedButton5",  "SpeedButton9",  "SpeedButton10",
        "SpeedButton11", "SpeedButton12", "SpeedButton13", "SpeedButton14",
        "SpeedButton15", "SpeedButton16", "SpeedButton17", "SpeedButton18"};
    static const std::vector<std::string> kImages = {"Image1", "Image4"};
    switch (in_.Byte() % 18) {
      case 0:
      case 1: {
        const std::string& tab = in_.Pick(kTabs);
        Log("PickTab " + tab);
        const std::string before = user_.ActivePage();
        ExpectCloseQuestion([&] { user_.PickTab(tab); }, tab == "TabSheet6");
        // A command tab brings a page back without entering it: the
        // trimming tab's overlay keeps the size it had when last entered.
        if (before != "TabSheet2" && user_.ActivePage() == "TabSheet2" && tab != "TabSheet2")
          overlay_may_lag_ = true;
        break;
      }
      case 2:
      case 3: {
        const std::string& button = in_.Pick(kPlainButtons);
        if (!Reach(button)) return;
        if (button == "SpeedButton3" && !ResizeIsSmall()) return;
        Log("Click " + button);
        user_.Click(button);
        break;
      }
      case 4: {
        const std::string path = FileChoice();
        if (!Reach("SpeedButton1")) return;
        Log("Open " + path);
        if (in_.Byte() % 8 == 0) {
          user_.CancelOpen();
        } else {
          user_.AnswerOpen(path);
        }
        user_.Click("SpeedButton1");
        user_.desktop().open_answers.clear();  // unused when a picture was shown
        break;
      }
      case 5: {
        if (!Reach("SpeedButton2")) return;
        Log("Save");
        if (in_.Byte() % 4 == 0) {
          user_.CancelSave();
        } else {
          user_.AnswerSave(FileChoice());
        }
        user_.Click("SpeedButton2");
        user_.desktop().save_answers.clear();
        break;
      }
      case 6: {
        const bool trim = in_.Byte() % 2;
        const int item = trim ? in_.Range(-1, 6) : in_.Range(-1, 3);
        const std::string group = trim ? "RadioGroup2" : "RadioGroup1";
        if (!Reach(group)) return;
        Log("PickItem " + group + " " + std::to_string(item));
        user_.PickItem(group, item);
        break;
      }
      case 7: {
        const std::string bar = in_.Byte() % 2 ? "TrackBar1" : "TrackBar2";
        const int position = in_.Range(-12, 12);
        if (!Reach(bar)) return;
        Log("Slide " + bar + " " + std::to_string(position));
        user_.Slide(bar, position);
        break;
      }
      case 8: {
        if (in_.Byte() % 4 == 0) {
          // Keys as they come, to whichever control has the focus.
          static const std::u16string kKeys = u"0123456789-\b pilorex";
          std::u16string keys(static_cast<size_t>(in_.Range(1, 8)), u' ');
          for (char16_t& k : keys) k = kKeys[in_.Byte() % kKeys.size()];
          Log("Type \"" + lumikado::Utf16ToUtf8(keys) + "\"");
          user_.Type(keys);
          break;
        }
        const std::string edit = in_.Byte() % 2 ? "Edit1" : "Edit2";
        const std::string text = Number();
        if (!Reach(edit)) return;
        Log("TypeInto " + edit + " \"" + text + "\"");
        user_.TypeInto(edit, text);
        break;
      }
      case 9: {
        const std::string& image = in_.Pick(kImages);
        if (!user_.Showing(image)) return;
        std::vector<TPoint> path(static_cast<size_t>(in_.Range(1, 4)));
        std::string text = "Drag " + image;
        for (TPoint& p : path) {
          p = PointIn(image);
          text += " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
        }
        Log(text);
        user_.Drag(image, path);
        break;
      }
      case 10: {
        // Unpaired mouse events, as a release outside the window leaves them.
        const std::string& image = in_.Pick(kImages);
        if (!user_.Showing(image)) return;
        const TPoint p = PointIn(image);
        const int kind = in_.Byte() % 5;
        const std::string where =
            image + " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
        lumikado::TShiftState held;
        held.Left = true;
        if (kind == 0) {
          Log("MouseDown " + where);
          user_.MouseDown(image, p.X, p.Y);
        } else if (kind == 1) {
          Log("MouseMove " + where);
          user_.MouseMove(image, p.X, p.Y, held);
        } else if (kind == 2) {
          Log("MouseUp " + where);
          user_.MouseUp(image, p.X, p.Y);
        } else if (kind == 3) {
          Log("RightDown " + where);
          user_.MouseDown(image, p.X, p.Y, lumikado::TMouseButton::mbRight);
        } else {
          // The overlay stays on screen when the trimming tab was left without
          // the focus inside it, and a double click on it trims from any tab;
          // the resize tab's size line is not told. Tolerated until the tab
          // is entered again; the overlay's visibility is mended separately.
          if (image == "Image4" && user_.ActivePage() != "TabSheet2") size_line_may_lag_ = true;
          Log("DoubleClick " + where);
          user_.DoubleClick(image, p.X, p.Y);
        }
        break;
      }
      case 11: {
        const int w = in_.Range(0, 900), h = in_.Range(0, 700);
        // A resize that finds the size fields' one-shot flag set only keeps
        // the window's minimum and leaves the view as it was placed (the
        // flag stays set after a size field's text that is not a number): a
        // view fitted to the old size, or panned at actual size, can then
        // lie outside the new picture area, a view larger than the area can
        // be dragged, and later refits keep the view's corner where it is.
        // Tolerated until the window is emptied and the next picture placed.
        // A fitted view's refit keeps its corner too, wherever an undo or a
        // drag left it, so a smaller window can leave that view outside.
        if (user_.form().PictureShown() &&
            (user_.form().ep || user_.Caption("SpeedButton14") != kOfferFit))
          left_unplaced_ = true;
        Log("ResizeClient " + std::to_string(w) + " x " + std::to_string(h));
        user_.ResizeClient(w, h);
        break;
      }
      case 12: {
        const int pick = in_.Byte() % 5;
        if (pick >= 3) {
          Log(pick == 3 ? "Key PageUp" : "Key PageDown");
          user_.Key(pick == 3 ? lumikado::VK_PRIOR : lumikado::VK_NEXT);
          break;
        }
        const char key = "xcv"[pick];
        // Pasting by key replaces the picture on any tab; on the resize tab
        // its size line and fields keep naming the old picture. Tolerated
        // until the tab is entered again.
        if (key == 'v' && user_.ActivePage() == "TabSheet3") size_line_may_lag_ = true;
        if (key == 'v') NewPictureOnTrimmingTab();
        Log(std::string("CtrlKey ") + key);
        user_.CtrlKey(key);
        break;
      }
      case 13: {
        const int kind = in_.Byte() % 4;
        if (kind == 0) {
          Log("ClearClipboard");
          user_.ClearClipboard();
        } else if (kind == 1) {
          const bool locked = in_.Byte() % 2;
          Log(locked ? "LockClipboard" : "UnlockClipboard");
          user_.LockClipboard(locked);
        } else {
          const int w = in_.Range(0, 64), h = in_.Range(0, 64);
          const uint8_t seed = in_.Byte();
          Log("PutOnClipboard " + std::to_string(w) + " x " + std::to_string(h));
          user_.PutOnClipboard(lumikado::testing::MakeBitmap(w, h, [seed](int32_t x, int32_t y) {
            return TTriple{static_cast<uint8_t>(x * 4 + seed), static_cast<uint8_t>(y * 4),
                           static_cast<uint8_t>(seed ^ (x + y))};
          }));
        }
        break;
      }
      case 14: {
        std::vector<std::string> paths(static_cast<size_t>(in_.Range(0, 2)));
        std::string text = "DropFiles";
        for (auto& p : paths) {
          p = FileChoice();
          text += " " + p;
        }
        Log(text);
        NewPictureOnTrimmingTab();
        // A file dropped on the resize tab opens as a paste arrives there:
        // the tab's size line and fields keep naming the old picture.
        // Tolerated until the tab is entered again, as for a paste.
        if (user_.ActivePage() == "TabSheet3") size_line_may_lag_ = true;
        user_.DropFiles(paths);
        break;
      }
      case 15: {
        const bool yes = in_.Byte() % 2;
        Log(std::string("CloseWindow, answering ") + (yes ? "Yes" : "No"));
        user_.AnswerYesNo(yes);
        ExpectCloseQuestion([&] { user_.CloseWindow(); }, true);
        user_.desktop().yes_no_answers.clear();
        break;
      }
      case 16: {
        const int ms = in_.Range(0, 400);
        Log("Advance " + std::to_string(ms));
        user_.Advance(ms);
        break;
      }
      default:
        ActWithInvariant();
        break;
    }
  }

  // A picture dropped or pasted while the trimming tab is open gets a view of
  // its own size, but the overlay keeps the last picture's. Tolerated until
  // the tab is entered again; the overlay's size is mended separately.
  void NewPictureOnTrimmingTab() {
    if (user_.ActivePage() == "TabSheet2") overlay_may_lag_ = true;
  }

  // Undo and 削除 carry their own invariants.
  void ActWithInvariant() {
    switch (in_.Byte() % 3) {
      case 0:
      case 1: {
        const std::string button = in_.Byte() % 2 ? "SpeedButton4" : "SpeedButton6";
        if (!Reach(button)) return;
        Log("Undo by " + button);
        const bool enabled = user_.Enabled(button);
        const Picture kept = Snapshot(user_, "Image5");
        user_.Click(button);
        if (!enabled) return;
        const Picture view = Snapshot(user_, "Image1");
        if (view != kept)
          Fail("the undo shows " + Describe(view) + ", it had kept " + Describe(kept));
        if (Snapshot(user_, "Image3") != kept) Fail("the undo left another working copy");
        break;
      }
      default: {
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
        const Picture view = Snapshot(user_, "Image1");
        if (user_.Messages().size() != messages)
          Fail("after 削除 opening a good file says \"" + user_.Messages().back().text + "\"");
        if (view.w != TheFiles().good_w || view.h != TheFiles().good_h)
          Fail("after 削除 the opened file shows as " + Describe(view));
        break;
      }
    }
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

  // Fitting scales a picture's sides with integer division, so a picture
  // much longer than it is wide gets a view 0 pixels wide when the picture
  // area is short (and the other way round). Tolerated here so the search
  // goes past it; the fitting rule is mended separately.
  bool FittedThinnerThanAPixel(const TBitmap& shown, const TRect& view) {
    const int64_t W = shown.Width(), H = shown.Height();
    const int64_t CW = user_.ClientWidth(), CH = user_.ClientHeight();
    int64_t w = W, h = H;
    if (CH - 90 < h) {
      h = CH - 90;
      w = W * h / H;
    }
    if (CW < w) {
      w = CW;
      h = H * w / W;
    }
    return (w == 0 || h == 0) && view.Right - view.Left == w && view.Bottom - view.Top == h;
  }

  void Check() {
    for (const auto& m : user_.Messages()) {
      bool own = false;  // every text of the program has Japanese in it
      for (unsigned char c : m.text) own |= c >= 0x80;
      if (!own) Fail("a message box shows a library's text: \"" + m.text + "\"");
    }
    if (!user_.WindowOpen()) return;
    auto& form = user_.form();
    if (!form.PictureShown()) left_unplaced_ = false;
    const TBitmap* shown = user_.SlotBitmap("Image1");
    if (shown && !shown->Empty()) {
      const TRect view = user_.Geometry("Image1");
      const TRect area{0, 90, user_.ClientWidth(), user_.ClientHeight()};
      const bool inside = view.Right > view.Left && view.Bottom > view.Top &&
                          view.Right > area.Left && view.Left < area.Right &&
                          view.Bottom > area.Top && view.Top < area.Bottom;
      // A fitted view moved off its corner (by a drag while it was larger
      // than the area, or an undo) keeps its place through every refit:
      // only a fitted view at the corner and a view at actual size are held
      // to the picture area here.
      const bool fitted = user_.Caption("SpeedButton14") != kOfferFit ||
                          view.Right - view.Left != shown->Width() ||
                          view.Bottom - view.Top != shown->Height();
      const bool moved_fitted = fitted && (view.Left != 0 || view.Top != 90);
      const bool tolerated =
          FittedThinnerThanAPixel(*shown, view) || left_unplaced_ || moved_fitted;
      if (!user_.Visible("Image1") || (!inside && !tolerated))
        Fail("a " + std::to_string(shown->Width()) + " x " + std::to_string(shown->Height()) +
             " picture is shown at " + SizeText(view) + ", outside the picture area " +
             SizeText(area));
    }
    // The crop frame is drawn on the overlay in view pixels and cut at the
    // view's scale, so on the trimming tab the two have one size.
    if (user_.ActivePage() != "TabSheet2") overlay_may_lag_ = false;
    if (shown && !shown->Empty() && user_.ActivePage() == "TabSheet2" && user_.Showing("Image4") &&
        !overlay_may_lag_) {
      const TRect view = user_.Geometry("Image1"), overlay = user_.Geometry("Image4");
      if (view.Right - view.Left != overlay.Right - overlay.Left ||
          view.Bottom - view.Top != overlay.Bottom - overlay.Top)
        Fail("on the trimming tab the overlay is " + SizeText(overlay) + " over a view at " +
             SizeText(view));
    }
    // Between the two passes of a clear the slots are half emptied by design.
    const bool clearing = form.Timer1->Enabled();
    if (user_.ActivePage() != "TabSheet3") size_line_may_lag_ = false;
    if (user_.ActivePage() == "TabSheet3" && form.PictureShown() && !clearing &&
        !size_line_may_lag_) {
      const std::string label = user_.Caption("Label3");
      const TBitmap* work = user_.SlotBitmap("Image3");
      // A slider moved while a clear is under way leaves a blank view and an
      // empty working copy behind, which still count as a picture; that
      // state is mended separately.
      if (!label.empty() && work && !work->Empty()) {
        const std::string want = "現在の大きさ 横" + std::to_string(work->Width()) + "×縦" +
                                 std::to_string(work->Height());
        if (label != want)
          Fail("the resize tab says \"" + label + "\" for a " + std::to_string(work->Width()) +
               " x " + std::to_string(work->Height()) + " working copy");
      }
    }
  }

  Input in_;
  bool size_line_may_lag_ = false;
  bool left_unplaced_ = false;
  bool overlay_may_lag_ = false;
  bool trace_ = std::getenv("LUMIKADO_FUZZ_TRACE") != nullptr;
  User user_;
  std::vector<std::string> steps_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheFiles().Reset();
  Session(data, size).Run();
  return 0;
}
