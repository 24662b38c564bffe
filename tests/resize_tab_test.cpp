// The resize tab as a user works it: the size shown on entry, the linked
// size fields, apply, undo, and applies that cannot go on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "imaging/resample.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// Opens a w x h photo from a JPEG file and picks the resize tab.
void OpenAndResize(User& user, int32_t w, int32_t h) {
  user.OpenPhoto(w, h);
  user.PickTab("TabSheet3");
}

// Puts two numbers out of proportion into the size fields, which typing no
// longer does: the apply must check whatever the fields hold.
void SetSizeFields(User& user, const std::string& w, const std::string& h) {
  TForm1& f = user.form();
  f.linking = true;
  f.Edit1->SetText(w);
  f.Edit2->SetText(h);
  f.linking = false;
}

TEST(ResizeTab, EnteringShowsTheSizeInTheLabelAndTheFields) {
  User user;
  user.OpenPhoto(640, 480);
  // An adjustment and actual size on the adjust tab first.
  user.PickTab("TabSheet4");
  user.Slide("TrackBar1", 4);
  user.Click("SpeedButton14");
  const std::vector<uint8_t> adjusted = Bytes(*user.SlotBitmap("Image1"));

  user.PickTab("TabSheet3");
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横640×縦480");
  EXPECT_EQ(user.Text("Edit1"), "640");
  EXPECT_EQ(user.Text("Edit2"), "480");
  for (const char* shown : {"Label4", "Label5", "Edit1", "Edit2"})
    EXPECT_TRUE(user.Visible(shown)) << shown;
  EXPECT_FALSE(user.form().ep);
  EXPECT_EQ(user.form().sin, 3);
  // The working copy takes up what the view shows, and the view is fitted.
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), adjusted);
  EXPECT_EQ(user.Caption("SpeedButton14"), "実寸表示");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 497, 463}));
}

TEST(ResizeTab, EachFieldFollowsTheOtherInProportion) {
  struct Case {
    const char* field;
    const char* typed;
    const char* other;
  };
  // 640 x 480: 0.75 rounds to 1, 1.5 to the even 2, 4.5 to the even 4.
  const Case cases[] = {{"Edit1", "320", "240"}, {"Edit1", "100", "75"}, {"Edit1", "1", "1"},
                        {"Edit1", "2", "2"},     {"Edit1", "6", "4"},    {"Edit2", "240", "320"},
                        {"Edit2", "3", "4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    User user;
    OpenAndResize(user, 640, 480);
    user.TypeInto(c.field, c.typed);
    const std::string other = std::string(c.field) == "Edit1" ? "Edit2" : "Edit1";
    EXPECT_EQ(user.Text(c.field), c.typed);
    EXPECT_EQ(user.Text(other), c.other);
    EXPECT_FALSE(user.form().linking);
  }
}

TEST(ResizeTab, ATextThatIsNoNumberLeavesTheOtherFieldAndTheNextChangeFollows) {
  User user;
  OpenAndResize(user, 640, 480);
  user.TypeInto("Edit1", "");
  EXPECT_EQ(user.Text("Edit2"), "480");
  EXPECT_FALSE(user.form().linking);
  user.Type("5");  // still in Edit1
  EXPECT_EQ(user.Text("Edit1"), "5");
  EXPECT_EQ(user.Text("Edit2"), "4");  // 5 x 480 / 640 = 3.75
  EXPECT_TRUE(user.Messages().empty());
}

TEST(ResizeTab, ApplyResamplesTheWorkingCopyAndUndoBringsItBack) {
  User user;
  OpenAndResize(user, 640, 480);
  const TBitmap before = *user.SlotBitmap("Image1");
  user.TypeInto("Edit1", "320");
  user.Click("SpeedButton3");

  const TBitmap expected = AreaResample(before, 320, 240);
  for (const char* slot : {"Image1", "Image3"}) {
    ASSERT_TRUE(user.HoldsGraphic(slot));
    EXPECT_EQ(user.SlotBitmap(slot)->Width(), 320) << slot;
    EXPECT_EQ(Bytes(*user.SlotBitmap(slot)), Bytes(expected)) << slot;
  }
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image5")), Bytes(before));
  EXPECT_TRUE(user.Enabled("SpeedButton4"));
  EXPECT_TRUE(user.Enabled("SpeedButton6"));
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横320×縦240");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 320, 330}));
  EXPECT_EQ(user.Text("Edit1"), "320");

  // The fields keep their texts: a second press resamples the new picture.
  user.Click("SpeedButton3");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(AreaResample(expected, 320, 240)));
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image5")), Bytes(expected));

  user.Click("SpeedButton4");
  for (const char* slot : {"Image1", "Image3"})
    EXPECT_EQ(Bytes(*user.SlotBitmap(slot)), Bytes(expected)) << slot;
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横320×縦240");
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  EXPECT_FALSE(user.Enabled("SpeedButton6"));
  EXPECT_TRUE(user.HoldsGraphic("Image5"));
  EXPECT_TRUE(user.Messages().empty());
}

TEST(ResizeTab, UndoRestoresTheSnapshotOfATrimToo) {
  User user;
  OpenAndResize(user, 640, 480);
  const TBitmap before = *user.SlotBitmap("Image1");
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  user.Click("SpeedButton5");
  ASSERT_NE(user.SlotBitmap("Image1")->Width(), 640);
  ASSERT_EQ(user.ItemIndex("RadioGroup2"), -1);
  user.PickItem("RadioGroup2", 2);

  user.PickTab("TabSheet3");
  user.Click("SpeedButton4");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(before));
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), Bytes(before));
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横640×縦480");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 497, 463}));
  EXPECT_EQ(user.Geometry("Image4").Width(), 497);
  EXPECT_EQ(user.Geometry("Image4").Height(), 373);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  EXPECT_FALSE(user.Enabled("SpeedButton6"));
}

TEST(ResizeTab, ApplyTakesTheTwoNumbersShownEvenOutOfProportion) {
  User user;
  OpenAndResize(user, 64, 48);
  SetSizeFields(user, "64", "7");
  user.Click("SpeedButton3");
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 64);
  EXPECT_EQ(user.SlotBitmap("Image1")->Height(), 7);
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横64×縦7");
}

TEST(ResizeTab, AnApplyThatCannotGoOnChangesNothing) {
  // Each refusal keeps its error's first line and says below it which sizes
  // may be typed.
  struct Case {
    const char* what;
    std::function<void(User&)> type;
    std::string first_line;
  };
  const Case cases[] = {
      {"width not a number", [](User& u) { u.TypeInto("Edit1", "abc"); },
       "''abc'' は整数ではありません"},
      {"height not a number", [](User& u) { u.TypeInto("Edit2", "x2"); },
       "''x2'' は整数ではありません"},
      {"zero width", [](User& u) { u.TypeInto("Edit1", "0"); }, "0 による浮動小数点数除算"},
      {"zero height", [](User& u) { SetSizeFields(u, "32", "0"); }, "0 による浮動小数点数除算"},
      {"negative width", [](User& u) { u.TypeInto("Edit1", "-5"); },
       "画像の大きさが正しくありません（-5 × -4）"},
      {"too many pixels", [](User& u) { u.TypeInto("Edit1", "100000"); },
       "画像が大きすぎます（100000 × 75000 ピクセル）。扱えるのは 178956970 ピクセルまでです。"},
      {"wider than a JPEG file can be", [](User& u) { SetSizeFields(u, "70000", "7"); },
       "JPEG で保存できる大きさは縦横とも 65500 ピクセルまでです。70000 × 7 "
       "ピクセルには変更できません。"},
      {"a zero side beside a side no picture can have",
       [](User& u) { SetSizeFields(u, "0", "999999999"); },
       "画像が大きすぎます（0 × 999999999 ピクセル）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    OpenAndResize(user, 64, 48);
    const TBitmap original = *user.SlotBitmap("Image1");
    user.TypeInto("Edit1", "32");
    user.Click("SpeedButton3");
    const std::vector<uint8_t> resized = Bytes(*user.SlotBitmap("Image1"));
    const TRect placed = user.Geometry("Image1");

    c.type(user);
    user.Click("SpeedButton3");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text,
              c.first_line +
                  "\n幅と高さには 1 から 65500 までの整数を、幅×高さが 1 億 7895 "
                  "万ピクセルまでになるように入力してください。");
    EXPECT_TRUE(texts::IsOwnMessage(user.Messages()[0].text));
    EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), resized);
    EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), resized);
    EXPECT_EQ(user.Geometry("Image1"), placed);
    EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横32×縦24");
    EXPECT_TRUE(user.Enabled("SpeedButton4"));
    // Nothing is lost: the undo still goes back to the picture as opened.
    user.Click("SpeedButton4");
    EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(original));
  }
}

TEST(ResizeTab, ApplyAfterTheKeyCutHasNothingToResample) {
  User user;
  OpenAndResize(user, 64, 48);
  user.TypeInto("Edit1", "32");
  user.Click("SpeedButton3");
  user.TypeInto("Edit1", "16");
  user.CtrlKey('x');
  user.Advance(200);
  ASSERT_EQ(user.ActivePage(), "TabSheet3");
  const TBitmap snapshot = *user.SlotBitmap("Image5");

  user.Click("SpeedButton3");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().PictureShown());
  EXPECT_TRUE(user.SlotBitmap("Image5")->SharesPixelsWith(snapshot));
  EXPECT_TRUE(user.Enabled("SpeedButton4"));

  // The undo needs no picture: it brings the snapshot into the empty slots.
  user.Click("SpeedButton4");
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 64);
  EXPECT_EQ(user.SlotBitmap("Image3")->Width(), 64);
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
}

TEST(ResizeTab, EnteringWithoutALoadedCopyHidesTheFields) {
  // An undo after a cut brings the snapshot back into the view and the
  // working copy, but not the loaded copy.
  User user;
  OpenAndResize(user, 64, 48);
  user.TypeInto("Edit1", "32");
  user.Click("SpeedButton3");
  user.CtrlKey('x');
  user.Advance(200);
  user.Click("SpeedButton4");
  ASSERT_TRUE(user.form().PictureShown());
  ASSERT_FALSE(user.HoldsGraphic("Image2"));
  user.PickTab("TabSheet1");
  user.PickTab("TabSheet3");
  EXPECT_EQ(user.ActivePage(), "TabSheet3");
  EXPECT_EQ(user.Caption("Label3"), "");
  for (const char* hidden : {"Label4", "Label5", "Edit1", "Edit2"})
    EXPECT_FALSE(user.Visible(hidden)) << hidden;
  EXPECT_TRUE(user.Visible("SpeedButton3"));
  EXPECT_EQ(user.form().sin, 3);
  // The apply still resamples to the texts the hidden fields hold.
  user.Click("SpeedButton3");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 32);
  EXPECT_EQ(user.SlotBitmap("Image1")->Height(), 24);
  EXPECT_TRUE(user.Enabled("SpeedButton4"));
}

}  // namespace
}  // namespace lumikado::testing
