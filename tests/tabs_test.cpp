// The tab strip: working tabs, sending back without a picture, the
// always-on-top and exit commands, and the close question.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "platform/sysutils.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// The hint's two lines are split by "\n\r" in that order.
const char* const kEditHint =
    "ここではクリップボードに画像をコピーしたり\n\rクリップボードの画像を貼り付けたりします。";
const char* const kCloseQuestion = "保存していません。終了しますか？";

// Ctrl+V with a 300 x 200 picture on the clipboard is how these tests get a picture shown.
void Paste(User& user) {
  user.PutOnClipboard(PatternBitmap(300, 200));
  user.CtrlKey('v');
}

// Makes `page` the last working tab, then leaves a picture shown or not.
void Arrange(User& user, const std::string& page, bool picture) {
  // A paste comes first, so the later pick is made from a window holding a picture. Without a
  // picture, Ctrl+X is pressed and 200 ms pass, so timers due in that time fire. A failed ASSERT
  // here returns only from Arrange, and the test goes on.
  Paste(user);
  user.PickTab(page);
  if (!picture) {
    user.CtrlKey('x');
    user.Advance(200);
  }
  ASSERT_EQ(user.HoldsGraphic("Image1"), picture);
}

// Each row gives the last working tab, whether a picture is shown, the tab picked, then the
// expected page and sin. Without a picture, picking 2, 3 or 4 from tab 1 or 7 is sent back. For
// example, last 3 and pick 2 lands on 2 with sin still 3. Tabs 5 and 6 leave the page and sin at
// the last working tab.
TEST(Tabs, DecisionTable) {
  const struct {
    const char* last;  // the last working tab before the pick
    bool picture;
    const char* pick;
    const char* page;  // active afterwards
    int sin;
  } cases[] = {
      {"TabSheet1", false, "TabSheet2", "TabSheet1", 1},
      {"TabSheet1", false, "TabSheet3", "TabSheet1", 1},
      {"TabSheet1", false, "TabSheet4", "TabSheet1", 1},
      {"TabSheet7", false, "TabSheet2", "TabSheet7", 7},
      {"TabSheet7", false, "TabSheet3", "TabSheet7", 7},
      {"TabSheet7", false, "TabSheet4", "TabSheet7", 7},
      {"TabSheet3", false, "TabSheet2", "TabSheet2", 3},
      {"TabSheet2", false, "TabSheet4", "TabSheet4", 2},
      {"TabSheet4", false, "TabSheet3", "TabSheet3", 4},
      {"TabSheet3", false, "TabSheet1", "TabSheet1", 1},
      {"TabSheet3", false, "TabSheet7", "TabSheet7", 7},
      {"TabSheet1", true, "TabSheet2", "TabSheet2", 2},
      {"TabSheet1", true, "TabSheet3", "TabSheet3", 3},
      {"TabSheet1", true, "TabSheet4", "TabSheet4", 4},
      {"TabSheet4", true, "TabSheet1", "TabSheet1", 1},
      {"TabSheet2", true, "TabSheet7", "TabSheet7", 7},
      {"TabSheet1", false, "TabSheet5", "TabSheet1", 1},
      {"TabSheet2", true, "TabSheet5", "TabSheet2", 2},
      {"TabSheet3", false, "TabSheet5", "TabSheet3", 3},
      {"TabSheet7", true, "TabSheet5", "TabSheet7", 7},
      {"TabSheet4", true, "TabSheet6", "TabSheet4", 4},
      {"TabSheet7", true, "TabSheet6", "TabSheet7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.last << (c.picture ? " with" : " without") << " a picture, pick " << c.pick);
    // A fresh window for each row keeps the state from carrying over between rows.
    User user;
    Arrange(user, c.last, c.picture);
    // Only rows that reach the close question use this answer; in the other rows it stays queued
    // until the window is destroyed.
    user.AnswerYesNo(false);  // the exit tab asks; stay
    user.PickTab(c.pick);
    EXPECT_EQ(user.ActivePage(), c.page);
    EXPECT_EQ(user.form().sin, c.sin);
    EXPECT_TRUE(user.WindowOpen());
    EXPECT_EQ(user.HoldsGraphic("Image1"), c.picture);
    // sin 7 also means the edit hint must be showing again.
    if (c.sin == 7) {
      EXPECT_TRUE(user.Caption("Label6").starts_with(kEditHint));
    }
  }
}

// Two lines of 44 characters, then how many steps the history keeps.
TEST(Tabs, EditHintIsTwoLinesOf44CharactersAndTheHistory) {
  User user;
  user.PickTab("TabSheet7");
  const std::u16string hint = Utf8ToUtf16(user.Caption("Label6"));
  // The indices are UTF-16 units. The first line has 21 units, so its break is at 21, and the
  // second break is at 23 + 21 = 44, where the history line joins.
  EXPECT_EQ(hint.substr(21, 2), u"\n\r");
  EXPECT_EQ(hint.substr(44, 2), u"\n\r");
  EXPECT_EQ(user.Caption("Label6"),
            kEditHint + std::string("\n\r") + texts::Format(texts::kHistoryKept, {"0"}));
}

TEST(Tabs, CommandTabsSetTheEditHintAgainWhenTheyReturnToIt) {
  for (const char* command : {"TabSheet5", "TabSheet6"}) {
    SCOPED_TRACE(command);
    User user;
    Arrange(user, "TabSheet7", true);
    // A placeholder caption is set first, so the check shows that the command tab wrote the hint
    // again rather than leaving it in place.
    user.form().Label6->SetCaption("Label6");
    user.AnswerYesNo(false);
    user.PickTab(command);
    EXPECT_TRUE(user.Caption("Label6").starts_with(kEditHint));
  }
}

// Two presses toggle the setting on and off; each press calls SetTopmost, for 2 calls. The page
// goes back to TabSheet1 and sin stays 1.
TEST(Tabs, AlwaysOnTopTogglesWithItsCaption) {
  User user;
  user.PickTab("TabSheet5");
  EXPECT_EQ(user.ActivePage(), "TabSheet1");
  EXPECT_TRUE(user.Topmost());
  EXPECT_EQ(user.Caption("TabSheet5"), "手前表示を解除");
  user.PickTab("TabSheet5");
  EXPECT_EQ(user.ActivePage(), "TabSheet1");
  EXPECT_FALSE(user.Topmost());
  EXPECT_EQ(user.Caption("TabSheet5"), "常に手前に表示");
  EXPECT_EQ(user.desktop().topmost_calls, 2);
  EXPECT_EQ(user.form().sin, 1);
  EXPECT_TRUE(user.Messages().empty());
}

TEST(Tabs, ExitWithNothingShownClosesWithoutAQuestion) {
  User user;
  user.PickTab("TabSheet6");
  EXPECT_FALSE(user.WindowOpen());
  EXPECT_TRUE(user.Messages().empty());
}

// The picture makes the exit tab ask; the queued Yes closes the window after exactly one box.
TEST(Tabs, ExitWithAPictureAsksAndYesCloses) {
  User user;
  Arrange(user, "TabSheet4", true);
  user.AnswerYesNo(true);
  user.PickTab("TabSheet6");
  EXPECT_FALSE(user.WindowOpen());
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, kCloseQuestion);
}

// The close box asks the same question as the exit tab.
TEST(CloseQuestion, WithAPictureAsksAndNoKeepsEverything) {
  // The bitmap is 300 pixels wide because of Paste. After No, the page, sin, view geometry and
  // bitmap are all checked as unchanged; the Yes that follows closes the window.
  User user;
  Paste(user);
  user.PickTab("TabSheet7");
  const TRect view = user.Geometry("Image1");
  user.AnswerYesNo(false);
  user.CloseWindow();
  ASSERT_EQ(user.Messages().size(), 1u);
  const ShownMessage& question = user.Messages()[0];
  EXPECT_EQ(question.title, "ルミカド Ver.1.12");
  EXPECT_EQ(question.text, kCloseQuestion);
  EXPECT_TRUE(question.yes_no);
  // No is the default: Enter does not throw the work away.
  EXPECT_EQ(question.flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_TRUE(user.WindowOpen());
  EXPECT_EQ(user.ActivePage(), "TabSheet7");
  EXPECT_EQ(user.form().sin, 7);
  EXPECT_EQ(user.Geometry("Image1"), view);
  ASSERT_NE(user.SlotBitmap("Image1"), nullptr);
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 300);

  user.AnswerYesNo(true);
  user.CloseWindow();
  EXPECT_FALSE(user.WindowOpen());
}

TEST(CloseQuestion, WithNothingShownClosesAtOnce) {
  User user;
  user.CloseWindow();
  EXPECT_FALSE(user.WindowOpen());
  EXPECT_TRUE(user.Messages().empty());
}

// On a desktop that cannot keep a window on top (Wayland) the tab does not
// pretend: the caption stays, and the user is told once where it can be done.
TEST(Tabs, AlwaysOnTopWhereTheDesktopCannotSaysSoOnce) {
  User user;
  // Set before the first press, so neither press calls SetTopmost. The second press adds no
  // further message.
  user.desktop().keeps_on_top = false;
  for (int press = 0; press < 2; ++press) {
    user.PickTab("TabSheet5");
    EXPECT_EQ(user.ActivePage(), "TabSheet1");
    EXPECT_EQ(user.Caption("TabSheet5"), "常に手前に表示");
  }
  EXPECT_FALSE(user.Topmost());
  EXPECT_EQ(user.desktop().topmost_calls, 0);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            "この環境ではウインドウを常に手前に表示できません。"
            "ウインドウマネージャーのメニューから設定してください。");
}

}  // namespace
}  // namespace lumikado::testing
