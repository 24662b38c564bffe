// The fit / actual-size toggle, its reset by the tabs, and panning the view.
#include <gtest/gtest.h>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// The button's caption while the view is fitted; kActualSizeMode below is its caption while the
// view is at actual size, as ShowAtActualSize checks.
const char* const kFitMode = "実寸表示";
const char* const kActualSizeMode = "ウインドウ枠に合わせる";

// A pasted picture starts fitted, as the tests below check, whatever mode the view was in before.
void Paste(User& user, int32_t w, int32_t h) {
  user.PutOnClipboard(PatternBitmap(w, h));
  user.CtrlKey('v');
}

// The picture pasted, then shown at actual size from the adjust tab.
void ShowAtActualSize(User& user, int32_t w, int32_t h) {
  Paste(user, w, h);
  user.PickTab("TabSheet4");
  user.Click("SpeedButton14");
  ASSERT_EQ(user.Caption("SpeedButton14"), kActualSizeMode);
}

TPoint Position(User& user) { return {user.Geometry("Image1").Left, user.Geometry("Image1").Top}; }

// MouseMove takes the held buttons from this state, so passing it makes a move count as a
// left-button drag.
TShiftState LeftHeld() {
  TShiftState s;
  s.Left = true;
  return s;
}

// In the window of 577 x 463 it has at start (picture area 577 x 373 from y = 90).
TEST(ViewMode, ActualSizeIsCentredAndPansWithinItsBounds) {
  // The picture area is 577 x 373 from y = 90, and centring truncates: 2000 x 1500 gives Left (577
  // - 2000) / 2 = -711 and Top 90 + (373 - 1500) / 2 = -473. Panning is bounded by 577 - w and 90
  // + 373 - h below and by 0 and 90 above, so a 300-row picture is pinned at Top 163 once it
  // moves. The drag starts in every case where the picture exceeds the area in either direction,
  // even by one pixel.
  const struct {
    int32_t w, h;
    TPoint placed;
    bool drags;
    TPoint after_first_move;  // by one pixel to the right
    TPoint lowest, highest;   // Left and Top after dragging far up-left, far down-right
  } cases[] = {
      {2000, 1500, {-711, -473}, true, {-710, -473}, {-1423, -1037}, {0, 90}},
      {300, 200, {138, 176}, false, {138, 176}, {138, 176}, {138, 176}},
      {1000, 300, {-211, 126}, true, {-210, 163}, {-423, 163}, {0, 163}},
      {578, 374, {0, 90}, true, {0, 90}, {-1, 89}, {0, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    User user;
    ShowAtActualSize(user, c.w, c.h);
    EXPECT_EQ(user.Geometry("Image1").Width(), c.w);
    EXPECT_EQ(user.Geometry("Image1").Height(), c.h);
    EXPECT_EQ(Position(user), c.placed);

    user.MouseDown("Image1", 50, 40);
    EXPECT_EQ(user.form().moused, c.drags);
    user.MouseMove("Image1", 51, 40, LeftHeld());
    EXPECT_EQ(Position(user), c.after_first_move);
    // Moving 10000 pixels past any picture here pushes the pan against its lower bounds; the next
    // move pushes it against the upper ones.
    user.MouseMove("Image1", 50 - 10000, 40 - 10000, LeftHeld());
    EXPECT_EQ(Position(user), c.lowest);
    user.MouseMove("Image1", 50 + 10000, 40 + 10000, LeftHeld());
    EXPECT_EQ(Position(user), c.highest);
    user.MouseUp("Image1", 50, 40);
    EXPECT_FALSE(user.form().moused);
    // A move with no button held after the release must not pan.
    user.MouseMove("Image1", 0, 0);
    EXPECT_EQ(Position(user), c.highest) << "moved after the release";
    EXPECT_EQ(user.Geometry("Image1").Width(), c.w);
  }
}

TEST(ViewMode, OnlyTheLeftButtonStartsADragAndAnyReleaseEndsIt) {
  User user;
  ShowAtActualSize(user, 2000, 1500);
  TShiftState right;
  right.Right = true;
  // A right-button press and a right-held move leave the centred position unchanged.
  user.MouseDown("Image1", 50, 40, TMouseButton::mbRight);
  user.MouseMove("Image1", 60, 50, right);
  EXPECT_EQ(Position(user), (TPoint{-711, -473}));

  user.MouseDown("Image1", 50, 40);
  // A left-button drag is ended by a right-button release, so the following left-held move does
  // nothing.
  user.MouseUp("Image1", 50, 40, TMouseButton::mbRight);
  user.MouseMove("Image1", 60, 50, LeftHeld());
  EXPECT_EQ(Position(user), (TPoint{-711, -473}));
  EXPECT_FALSE(user.form().moused);
}

TEST(ViewMode, AFittedViewIsNeverDragged) {
  User user;
  Paste(user, 2000, 1500);
  user.Drag("Image1", {{100, 100}, {10, 10}, {300, 200}});
  // Fitting 2000 x 1500 into 577 x 373 scales by 373 / 1500, giving 497 x 373 from (0, 90); the
  // drag leaves that unchanged.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 497, 463}));
}

TEST(ViewMode, PressingTheButtonTwiceFitsTheViewAgain) {
  User user;
  ShowAtActualSize(user, 2000, 1500);
  user.Drag("Image1", {{100, 100}, {10, 10}});
  user.Click("SpeedButton14");
  EXPECT_EQ(user.Caption("SpeedButton14"), kFitMode);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 497, 463}));
}

TEST(ViewMode, FileTrimmingAndResizeTabsFitTheViewOthersKeepActualSize) {
  const struct {
    const char* tab;
    bool fits;
  } cases[] = {
      {"TabSheet1", true},  {"TabSheet2", true},  {"TabSheet3", true},
      {"TabSheet7", false}, {"TabSheet5", false}, {"TabSheet6", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    User user;
    ShowAtActualSize(user, 2000, 1500);
    // The exit tab asks a yes/no question; the answer "no" keeps the window open so the view can
    // be checked.
    user.AnswerYesNo(false);  // the exit tab asks; stay
    user.PickTab(c.tab);
    EXPECT_EQ(user.Caption("SpeedButton14"), c.fits ? kFitMode : kActualSizeMode);
    // Tabs that keep actual size also keep the centred pan, here (-711, -473) for 2000 x 1500.
    EXPECT_EQ(user.Geometry("Image1"),
              c.fits ? (TRect{0, 90, 497, 463}) : (TRect{-711, -473, 1289, 1027}));
  }
}

TEST(ViewMode, FileTabInFitModeChangesNothing) {
  User user;
  Paste(user, 300, 200);
  user.Drag("Image1", {{10, 10}, {20, 20}});
  user.PickTab("TabSheet7");
  user.PickTab("TabSheet1");
  // A 300 x 200 picture fits without being enlarged, so it keeps its own size at (0, 90).
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 300, 290}));
  EXPECT_EQ(user.Caption("SpeedButton14"), kFitMode);
}

TEST(ViewMode, APastedPictureStartsFittedAndTheCaptionSaysSo) {
  User user;
  ShowAtActualSize(user, 2000, 1500);
  user.CtrlKey('x');
  // Time is advanced after the cut before the next paste.
  user.Advance(200);
  Paste(user, 1000, 300);
  // 1000 x 300 scaled to the 577-pixel width gives a height of 173.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 577, 90 + 173}));
  EXPECT_EQ(user.Caption("SpeedButton14"), kFitMode);
  user.Click("SpeedButton14");
  EXPECT_EQ(user.Caption("SpeedButton14"), kActualSizeMode);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{-211, 126, 789, 426}));
}

TEST(ViewMode, AResizeAtActualSizeKeepsThePictureAndItsPanAsFarAsTheAreaAllows) {
  struct Case {
    const char* what;
    int32_t w, h;
    bool dragged;  // far up-left first, so that its bottom-right corner shows
    int32_t client_w, client_h;
    TPoint want;
  };
  // At 1200 x 900 the area is 1200 x 810, so a pan at (-1423, -1037) lies past the new bounds 1200
  // - 2000 = -800 and 90 + 810 - 1500 = -600 and is moved to them. At 561 x 250 the area is 160
  // rows tall, so a 200-row picture can no longer stay at Top 176 and is placed at 90.
  const Case cases[] = {
      {"maximised: the centred pan stays", 2000, 1500, false, 1200, 900, {-711, -473}},
      {"maximised: the far corner follows the area's", 2000, 1500, true, 1200, 900, {-800, -600}},
      {"made smaller: the pan stays", 2000, 1500, true, 561, 300, {-1423, -1037}},
      {"a small picture stays where it is", 300, 200, false, 1200, 900, {138, 176}},
      {"now taller than the area: its top at the tab strip", 300, 200, false, 561, 250, {138, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    ShowAtActualSize(user, c.w, c.h);
    if (c.dragged) {
      user.MouseDown("Image1", 50, 40);
      user.MouseMove("Image1", 50 - 10000, 40 - 10000, LeftHeld());
      user.MouseUp("Image1", 50, 40);
    }
    user.ResizeClient(c.client_w, c.client_h);
    EXPECT_EQ(user.Geometry("Image1"), (TRect{c.want.X, c.want.Y, c.want.X + c.w, c.want.Y + c.h}));
    EXPECT_EQ(user.Caption("SpeedButton14"), kActualSizeMode);
    EXPECT_EQ(user.ActivePage(), "TabSheet4");
    // The mode goes on as before: the button fits the view again.
    user.Click("SpeedButton14");
    EXPECT_EQ(user.Caption("SpeedButton14"), kFitMode);
    // Fitting again puts the picture back at the area's top-left corner, whatever the pan was.
    EXPECT_EQ(Position(user), (TPoint{0, 90}));
  }
}

TEST(ViewMode, AFittedViewUnderTheActualSizeCaptionFollowsTheWindow) {
  User user;
  ShowAtActualSize(user, 2000, 1500);
  user.CtrlKey('x');
  user.Advance(200);
  Paste(user, 1000, 300);  // fitted, the caption unchanged
  user.ResizeClient(800, 600);
  // The area is now 800 wide, so 1000 x 300 scales to 800 x 240.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 800, 90 + 240}));
}

TEST(ViewMode, WithNothingShownTheButtonSizesTheEmptyViewFromTheLastPicture) {
  User user;
  Paste(user, 300, 200);
  user.PickTab("TabSheet3");  // the last working tab is now neither file nor edit
  user.CtrlKey('x');
  user.Advance(200);
  user.PickTab("TabSheet4");  // stays, with nothing shown
  ASSERT_EQ(user.ActivePage(), "TabSheet4");
  user.Click("SpeedButton14");
  EXPECT_EQ(user.Caption("SpeedButton14"), kActualSizeMode);
  // With nothing shown, the empty view takes the last picture's 300 x 200 and is centred as that
  // picture would be: (138, 176).
  EXPECT_EQ(user.Geometry("Image1"), (TRect{138, 176, 438, 376}));
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  user.Click("SpeedButton14");
  EXPECT_EQ(user.Caption("SpeedButton14"), kFitMode);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 300, 290}));
}

}  // namespace
}  // namespace lumikado::testing
