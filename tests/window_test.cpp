// The window at start, its minimum size, the close question and the typed word.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// The default User starts the form as it opens, so these checks pin the design state plus what the
// first sizing changes. SpeedButton4 and SpeedButton6 (the undo buttons) stay off until
// TakeSnapshot enables them.
TEST(Window, StartsWithItsDesignStateOnTheFileTab) {
  User user;
  EXPECT_EQ(user.form().Caption, "ルミカド Ver.1.12");
  EXPECT_EQ(user.ClientWidth(), 577);
  EXPECT_EQ(user.ClientHeight(), 463);
  EXPECT_EQ(user.ActivePage(), "TabSheet1");
  EXPECT_EQ(user.form().sin, 1);
  EXPECT_FALSE(user.form().ep);  // the first sizing cleared it
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  EXPECT_FALSE(user.Enabled("SpeedButton6"));
  EXPECT_TRUE(user.desktop().accepts_drops);
  // PageControl1 spans the whole 577-wide client area, and its width must keep matching the client
  // width after any resize.
  EXPECT_EQ(user.Geometry("PageControl1"), (TRect{0, 0, 577, 90}));
  EXPECT_EQ(user.Geometry("Image1"), (TRect{8, 112, 105, 209}));
  EXPECT_TRUE(user.Visible("Image1"));
  // Only Image1 starts visible. The overlay Image4 is shown only when EnterTrimmingTab runs.
  for (const char* hidden : {"Image2", "Image3", "Image4", "Image5"})
    EXPECT_FALSE(user.Visible(hidden)) << hidden;
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  // An ItemIndex of -1 means no item is ticked. For RadioGroup2 this means no ratio preset, so no
  // crop size is named yet.
  EXPECT_EQ(user.ItemIndex("RadioGroup1"), -1);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("TabSheet5"), "常に手前に表示");
  EXPECT_EQ(user.Caption("SpeedButton14"), "実寸表示");
  EXPECT_EQ(user.Text("Edit1"), "300");
  EXPECT_EQ(user.Text("Edit2"), "225");
  EXPECT_EQ(user.Position("TrackBar1"), 0);
  // No message box may appear just from starting the window.
  EXPECT_TRUE(user.Messages().empty());
}

// Each row checks a control's parent page, its bounds as left, top, right, bottom, and its
// caption.
TEST(Window, ComponentTableHasEveryControlWithItsPlaceAndCaption) {
  User user;
  struct Row {
    const char* name;
    const char* parent;
    TRect bounds;
    const char* caption;
  };
  const Row rows[] = {
      {"SpeedButton1", "TabSheet1", {0, 0, 65, 33}, "開く"},
      {"SpeedButton2", "TabSheet1", {65, 0, 129, 33}, "保存"},
      {"SpeedButton7", "TabSheet1", {129, 0, 193, 33}, "削除"},
      {"RadioGroup1", "TabSheet1", {208, 0, 455, 57}, "保存方法"},
      {"CheckBox1", "TabSheet1", {459, 12, 551, 46}, "位置情報を残さない"},
      {"SpeedButton15", "TabSheet1", {0, 35, 96, 59}, "前の画像"},
      {"SpeedButton16", "TabSheet1", {97, 35, 193, 59}, "次の画像"},
      {"SpeedButton9", "TabSheet7", {0, 0, 80, 33}, "カット"},
      {"SpeedButton10", "TabSheet7", {80, 0, 160, 33}, "コピー"},
      {"SpeedButton11", "TabSheet7", {160, 0, 240, 33}, "貼り付け"},
      {"Label6", "TabSheet7", {276, 6, 312, 19}, "Label6"},
      {"SpeedButton5", "TabSheet2", {0, 0, 81, 33}, "トリミング"},
      {"SpeedButton6", "TabSheet2", {81, 0, 161, 33}, "元に戻す"},
      {"Label14", "TabSheet2", {8, 40, 105, 53}, "トリミングの大きさ"},
      {"RadioGroup2", "TabSheet2", {224, 8, 545, 57}, "縦横比"},
      {"SpeedButton3", "TabSheet3", {32, 8, 113, 41}, "変更"},
      {"SpeedButton4", "TabSheet3", {113, 8, 194, 41}, "元に戻す"},
      {"Label3", "TabSheet3", {248, 8, 292, 24}, "Label3"},
      {"Label4", "TabSheet3", {248, 40, 356, 56}, "変更後のサイズ"},
      {"Label5", "TabSheet3", {416, 40, 432, 56}, "×"},
      {"Edit1", "TabSheet3", {360, 32, 409, 59}, "300"},
      {"Edit2", "TabSheet3", {440, 32, 491, 59}, "225"},
      {"Label1", "TabSheet4", {20, 2, 64, 18}, "Label1"},
      {"Label2", "TabSheet4", {180, 2, 224, 18}, "Label2"},
      {"SpeedButton12", "TabSheet4", {340, 0, 430, 30}, "シャープ処理"},
      {"SpeedButton13", "TabSheet4", {430, 0, 520, 30}, "ぼかし処理"},
      {"SpeedButton14", "TabSheet4", {340, 32, 520, 56}, "実寸表示"},
      {"TrackBar1", "TabSheet4", {16, 18, 156, 43}, ""},
      {"TrackBar2", "TabSheet4", {176, 18, 316, 43}, ""},
      {"SpeedButton17", "TabSheet4", {16, 43, 112, 59}, "左に回転"},
      {"SpeedButton18", "TabSheet4", {113, 43, 209, 59}, "右に回転"},
  };
  for (const Row& r : rows) {
    // SCOPED_TRACE adds the control's name to any failure, so a bad row can be found.
    SCOPED_TRACE(r.name);
    TControl& c = user.Control(r.name);
    // ASSERT_NE returns from the whole test, so a control without a parent stops the later rows
    // from being checked.
    ASSERT_NE(c.Parent(), nullptr);
    EXPECT_EQ(c.Parent()->Name(), r.parent);
    EXPECT_EQ(c.BoundsRect(), r.bounds);
    EXPECT_EQ(user.Caption(r.name), r.caption);
  }
  // The strip order differs from the name order: TabSheet7 comes second.
  const char* pages[] = {"TabSheet1", "TabSheet7", "TabSheet2", "TabSheet3",
                         "TabSheet4", "TabSheet5", "TabSheet6"};
  // Some captions are padded with full-width spaces, and they are compared exactly.
  const char* captions[] = {"ファイル", "　編集　",       "トリミング", "サイズ変更",
                            "　調整　", "常に手前に表示", "終了"};
  auto& strip = user.form().PageControl1->Pages;
  // Checking the size first means a short strip fails here instead of indexing past its end.
  ASSERT_EQ(strip.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(strip[i]->Name(), pages[i]);
    EXPECT_EQ(strip[i]->Caption(), captions[i]);
  }
  auto& f = user.form();
  EXPECT_EQ(f.RadioGroup1->Items, (std::vector<std::string>{"名前を付けて保存", "上書き保存",
                                                            "’k-’を付ける", "通し番号を付ける"}));
  EXPECT_EQ(f.RadioGroup2->Items.size(), 7u);
  EXPECT_EQ(f.RadioGroup2->Items[6], "横１：縦１");
  EXPECT_EQ(f.RadioGroup2->Columns, 4);
  EXPECT_EQ(f.TrackBar1->Min, -16);
  EXPECT_EQ(f.TrackBar2->Max, 16);
  EXPECT_EQ(f.TrackBar1->LineSize, 4);
  // Timer1 stays off until ClearPictures enables it. Timer1Timer then turns it off and clears the
  // slots a second time.
  EXPECT_EQ(f.Timer1->Interval, 200);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(f.OpenPictureDialog1->Filter, "JPEG イメージファイル (*.jpg)|*.jpg");
  EXPECT_EQ(f.SavePictureDialog1->Filter, "JPEG イメージファイル (*.jpg)|*.jpg");
}

// The title names the file while a picture opened from it is shown, through
// every way a picture comes and goes.
TEST(Window, TheTitleNamesTheFileOfThePictureShown) {
  const PhotoFolder folder;
  const std::string a = folder.Photo("a.jpg", 40, 30);
  const std::string b = folder.Photo("b.jpg", 41, 30);
  const std::string broken = folder.Path("broken.jpg");
  // An empty file, so that the drop of it fails to load.
  WriteBytes(broken, {});
  const std::string alone = "ルミカド Ver.1.12";
  struct Step {
    const char* what;
    std::function<void(User&)> act;
    std::string caption;
  };
  const Step steps[] = {
      {"opened by the dialog",
       [&](User& u) {
         u.AnswerOpen(a);
         u.Click("SpeedButton1");
       },
       "a.jpg — ルミカド Ver.1.12"},
      {"the next photo", [](User& u) { u.Click("SpeedButton16"); }, "b.jpg — ルミカド Ver.1.12"},
      {"resized: still the file's picture",
       [](User& u) {
         u.PickTab("TabSheet3");
         // This makes the width 20 on the resize tab. The picture changes, but the caption keeps
         // b.jpg because NameFileInCaption names the origin whenever a picture is shown.
         u.TypeInto("Edit1", "20");
         u.Click("SpeedButton3");
         u.PickTab("TabSheet1");
       },
       "b.jpg — ルミカド Ver.1.12"},
      {"deleted", [](User& u) { u.Click("SpeedButton7"); }, alone},
      {"a file that fails", [&](User& u) { u.DropFiles({broken}); }, alone},
      {"dropped", [&](User& u) { u.DropFiles({a}); }, "a.jpg — ルミカド Ver.1.12"},
      {"cut", [](User& u) { u.CtrlKey('x'); }, alone},
      {"pasted", [](User& u) { u.CtrlKey('v'); }, alone},
      {"deleted after the paste",
       [&](User& u) {
         // The delete starts Timer1. Advancing 200 lets it fire its second clear now, before b is
         // dropped, so that clear cannot empty b.
         u.Click("SpeedButton7");
         u.Advance(200);
         u.DropFiles({b});
       },
       "b.jpg — ルミカド Ver.1.12"},
      {"saved over its file",
       [](User& u) {
         // Item 1 is 上書き保存, which overwrites the file. The save then empties the view, so the
         // caption returns to the bare title.
         u.PickItem("RadioGroup1", 1);
         u.Click("SpeedButton2");
       },
       alone},
  };
  // All the steps run on one User in order, so each step starts from the state the one before it
  // left.
  User user;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(user);
    EXPECT_EQ(user.form().Caption, step.caption);
  }
}

// The minimum client size is 561 by 110. A size below it is raised on each axis separately: 300×50
// becomes 561×110, 560×463 becomes 561×463, and 800×109 becomes 800×110. Sizes at or above the
// minimum are kept.
TEST(Window, ResizeBelowTheMinimumIsPushedBack) {
  User user;
  struct Case {
    int32_t w, h, want_w, want_h;
  };
  for (Case c : {Case{300, 50, 561, 110}, Case{560, 463, 561, 463}, Case{800, 109, 800, 110},
                 Case{561, 110, 561, 110}, Case{1000, 700, 1000, 700}}) {
    user.ResizeClient(c.w, c.h);
    EXPECT_EQ(user.ClientWidth(), c.want_w);
    EXPECT_EQ(user.ClientHeight(), c.want_h);
    EXPECT_EQ(user.Geometry("PageControl1").Width(), c.want_w);
  }
}

TEST(Window, TypedWordShowsTheHiddenMessage) {
  User user;
  const std::string hidden = "このソフトの作者はポロンです";
  // This counts only the messages whose text is exactly the hidden one, so other messages cannot
  // change the result.
  auto count = [&] {
    int n = 0;
    for (auto& m : user.Messages()) n += m.text == hidden;
    return n;
  };
  // The word is found at the end of the typed buffer, even when other characters come before it.
  user.Type("xxpilorex");
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(user.LastMessage()->title, "ルミカド Ver.1.12");
  // A second typing shows the message again; it is not shown only once.
  user.Type("pilorex");
  EXPECT_EQ(count(), 2);
  // The match is case-sensitive, so the upper-case word shows nothing.
  user.Type("PILOREX");
  EXPECT_EQ(count(), 2);
  // A backspace is a character like any other and breaks the word.
  user.Type(u"pilo\brex");
  EXPECT_EQ(count(), 2);
}

// The buffer holds up to ten characters. The eleventh character empties the buffer; it does not
// drop the oldest one.
TEST(Window, TypedBufferIsEmptiedPastTenCharacters) {
  User user;
  user.Type("abcdefghij");
  // The buffer is a UTF-16 string, which is why the literal is u"".
  EXPECT_EQ(user.form().typed, u"abcdefghij");
  user.Type("k");
  EXPECT_TRUE(user.form().typed.empty());
}

// With Edit1 focused and its text selected, typing replaces "300". The same keys still feed the
// word buffer, so the message appears as well.
TEST(Window, CharactersTypedIntoAnEditFieldAlsoReachTheWordBuffer) {
  User user;
  user.Focus("Edit1");
  user.form().Edit1->SelectAll();
  user.Type("pilorex");
  EXPECT_EQ(user.Text("Edit1"), "pilorex");
  EXPECT_EQ(user.LastMessage()->text, "このソフトの作者はポロンです");
}

}  // namespace
}  // namespace lumikado::testing
