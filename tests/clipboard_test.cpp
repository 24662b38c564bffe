// Cut, copy and paste by the edit tab's buttons and by Ctrl+X, Ctrl+C, Ctrl+V.
#include <gtest/gtest.h>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// Sizes are compared first, so differently sized bitmaps never reach the pixel loop; two empty
// bitmaps of the same size count as equal.
bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// The result always has Ctrl set; Shift and Alt follow the arguments.
TShiftState Ctrl(bool shift = false, bool alt = false) {
  TShiftState s;
  s.Ctrl = true;
  s.Shift = shift;
  s.Alt = alt;
  return s;
}

// Every clipboard operation must show exactly this text when the clipboard is locked.
const char* const kLockedText = "クリップボード (別のプログラムが使用中) を開けません";

// The clipboard is emptied after the paste, so its later content can only come from the copy and
// the cut.
TEST(Clipboard, CopyThenCutThenPasteBringsThePictureBackAtFullResolution) {
  User user;
  const TBitmap picture = PatternBitmap(1200, 700);  // shown scaled down
  user.PutOnClipboard(picture);
  user.PickTab("TabSheet7");
  user.Click("SpeedButton11");
  user.ClearClipboard();

  // A copy leaves the picture shown and does not start Timer1.
  user.Click("SpeedButton10");  // コピー
  ASSERT_TRUE(user.ClipboardBitmap());
  EXPECT_TRUE(SameBitmap(*user.ClipboardBitmap(), picture));
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().Timer1->Enabled());

  // A cut starts Timer1, and the picture goes only when the 200 ms advance runs the timer.
  user.Click("SpeedButton9");  // カット
  EXPECT_TRUE(user.form().Timer1->Enabled());
  user.Advance(200);
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  ASSERT_TRUE(user.ClipboardBitmap());
  EXPECT_TRUE(SameBitmap(*user.ClipboardBitmap(), picture));

  // All three slots must hold the full 1200 x 700 bitmap, while Image1 is placed at 577 x 336 (700
  // x 577 / 1200 = 336.6, cut to 336).
  user.Click("SpeedButton11");  // 貼り付け
  for (const char* slot : {"Image1", "Image2", "Image3"}) {
    ASSERT_NE(user.SlotBitmap(slot), nullptr) << slot;
    EXPECT_TRUE(SameBitmap(*user.SlotBitmap(slot), picture)) << slot;
  }
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 577, 90 + 336}));
  EXPECT_TRUE(user.Messages().empty());
}

TEST(Clipboard, PastePlacesTheViewAndLeavesSlidersAndFileNameAlone) {
  User user;
  user.form().filname = "/pics/a.jpg";
  user.Slide("TrackBar1", 4);
  user.PutOnClipboard(PatternBitmap(300, 200));
  user.CtrlKey('v');
  user.PutOnClipboard(SolidBitmap(1000, 1000, TTriple{1, 2, 3}));
  user.CtrlKey('v');  // replaces the picture shown, without a question
  // The 1000 x 1000 picture fits the view's height of 373 (463 - 90), so Image1 is placed at 373 x
  // 373.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 373, 463}));
  EXPECT_EQ(user.Geometry("Image2").Width(), 1000);
  EXPECT_EQ(user.Geometry("Image2").Height(), 1000);
  EXPECT_EQ(user.Geometry("Image3").Width(), 1000);
  EXPECT_EQ(user.Geometry("Image3").Height(), 1000);
  // Reading pixel (999, 999) shows that Image1's bitmap keeps full resolution behind the 373-pixel
  // placement.
  EXPECT_EQ(user.SlotBitmap("Image1")->Pixel(999, 999), (TTriple{1, 2, 3}));
  EXPECT_EQ(user.Position("TrackBar1"), 4);
  EXPECT_EQ(user.form().filname, "/pics/a.jpg");
  EXPECT_TRUE(user.Messages().empty());
}

// The first Ctrl+V shows a 40-wide picture; once the clipboard is empty, only the button reports
// it with a message.
TEST(Clipboard, PasteWithoutAPictureOnlyTheButtonSaysSo) {
  User user;
  user.PutOnClipboard(PatternBitmap(40, 30));
  user.CtrlKey('v');
  user.ClearClipboard();
  user.PickTab("TabSheet7");
  user.Click("SpeedButton11");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "クリップボードに画像がありません。");
  // Ctrl+V on an empty clipboard adds no message and keeps the 40-wide picture.
  user.CtrlKey('v');
  EXPECT_EQ(user.Messages().size(), 1u);
  ASSERT_NE(user.SlotBitmap("Image1"), nullptr);
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 40);
}

TEST(Clipboard, KeysNeedCtrlAndIgnoreTheOtherModifiers) {
  const struct {
    const char* what;
    uint16_t key;
    TShiftState shift;
    bool pasted;  // the clipboard's picture is shown afterwards
    bool copied;  // the shown picture went to the clipboard
    bool cleared;
  } cases[] = {
      {"Ctrl+V", 'V', Ctrl(), true, false, false},
      {"Ctrl+Shift+V", 'V', Ctrl(true), true, false, false},
      {"Ctrl+Alt+V", 'V', Ctrl(false, true), true, false, false},
      {"V alone", 'V', TShiftState{}, false, false, false},
      {"Shift+V", 'V', TShiftState{.Shift = true}, false, false, false},
      {"Ctrl+C", 'C', Ctrl(), false, true, false},
      {"Ctrl+Shift+C", 'C', Ctrl(true), false, true, false},
      {"C alone", 'C', TShiftState{}, false, false, false},
      {"Ctrl+X", 'X', Ctrl(), false, true, true},
      {"Ctrl+A", 'A', Ctrl(), false, false, false},
  };
  const TBitmap shown = SolidBitmap(50, 40, TTriple{10, 20, 30});
  const TBitmap waiting = SolidBitmap(30, 20, TTriple{200, 100, 0});
  // A 50 x 40 picture is shown and a 30 x 20 one waits on the clipboard. Afterwards a clipboard
  // width of 50 means a copy, and an Image1 width of 30 means a paste.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    user.PutOnClipboard(shown);
    user.CtrlKey('v');
    user.PutOnClipboard(waiting);
    user.Key(c.key, c.shift);
    ASSERT_TRUE(user.ClipboardBitmap());
    EXPECT_EQ(user.ClipboardBitmap()->Width(), c.copied ? 50 : 30);
    // Only the cut starts Timer1, so its picture is gone after the advance.
    EXPECT_EQ(user.form().Timer1->Enabled(), c.cleared);
    user.Advance(200);
    if (c.cleared) {
      EXPECT_FALSE(user.HoldsGraphic("Image1"));
    } else {
      ASSERT_NE(user.SlotBitmap("Image1"), nullptr);
      EXPECT_EQ(user.SlotBitmap("Image1")->Width(), c.pasted ? 30 : 50);
    }
    EXPECT_TRUE(user.Messages().empty());
    // The key is not consumed: the focused field receives it afterwards.
    uint16_t key = c.key;
    // FormKeyDown takes the key by reference; it must still hold the same code afterwards.
    user.form().FormKeyDown(&user.form(), key, c.shift);
    EXPECT_EQ(key, c.key);
  }
}

// A locked clipboard makes each operation show one error and change nothing.
TEST(Clipboard, ALockedClipboardStopsEachOperationWithItsError) {
  const struct {
    const char* what;
    const char* button;  // or a Ctrl key
    char key;
  } cases[] = {
      {"cut button", "SpeedButton9", 0},
      {"copy button", "SpeedButton10", 0},
      {"paste button", "SpeedButton11", 0},
      {"Ctrl+X", nullptr, 'x'},
      {"Ctrl+C", nullptr, 'c'},
      {"Ctrl+V", nullptr, 'v'},
  };
  const TBitmap shown = SolidBitmap(50, 40, TTriple{10, 20, 30});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    user.PutOnClipboard(shown);
    user.CtrlKey('v');
    user.PutOnClipboard(SolidBitmap(30, 20, TTriple{}));
    user.PickTab("TabSheet7");
    // The lock comes after the setup paste, so that paste still works.
    user.LockClipboard(true);
    if (c.button) {
      user.Click(c.button);
    } else {
      user.CtrlKey(c.key);
    }
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, kLockedText);
    // Nothing cleared, nothing replaced, the clipboard untouched.
    EXPECT_FALSE(user.form().Timer1->Enabled());
    ASSERT_NE(user.SlotBitmap("Image1"), nullptr);
    EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 50);
    EXPECT_EQ(user.ClipboardBitmap()->Width(), 30);
  }
}

// With no picture shown, both copy and cut leave the clipboard without a bitmap instead of keeping
// the 30 x 20 one.
TEST(Clipboard, CopyOrCutWithNothingShownEmptiesTheClipboard) {
  for (const char* button : {"SpeedButton10", "SpeedButton9"}) {
    SCOPED_TRACE(button);
    User user;
    user.PickTab("TabSheet7");
    user.PutOnClipboard(PatternBitmap(30, 20));
    user.Click(button);
    EXPECT_FALSE(user.ClipboardBitmap());
    EXPECT_FALSE(user.HoldsGraphic("Image1"));
    EXPECT_TRUE(user.Messages().empty());
  }
}

// The cut's timed pass is due 200 ms after the cut. A paste at 100 ms shows the picture, but the
// pass at 200 ms still clears Image1 and Image3.
TEST(Clipboard, PasteRightAfterACutIsEmptiedByTheCutsSecondPass) {
  User user;
  user.PutOnClipboard(PatternBitmap(40, 30));
  user.CtrlKey('v');
  user.CtrlKey('x');
  user.Advance(100);
  user.CtrlKey('v');
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  user.Advance(100);
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.HoldsGraphic("Image3"));
}

}  // namespace
}  // namespace lumikado::testing
