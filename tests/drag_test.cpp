// Dragging the crop frame: the hit zones, the ratio-locked corners, the move,
// and the push-back on release.
#include <gtest/gtest.h>

#include "tests/trim_fixture.h"

namespace lumikado::testing {
namespace {

// A 1800 x 1200 picture in a 600 x 400 view, on the trimming tab with the
// 3 : 2 frame (100, 67)-(500, 333).
void StartWithPreset(User& user) {
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  ASSERT_EQ(FrameOf(user.form()), (Frame{100, 67, 500, 333}));
}

TEST(Drag, CornerFollowsTheAxisThatMovedFurtherWithTheRatioKept) {
  User user;
  StartWithPreset(user);
  TForm1& f = user.form();
  TShiftState held;
  held.Left = true;

  user.MouseDown("Image4", 100, 67);
  EXPECT_EQ(f.crop.size(), 1);
  EXPECT_EQ(f.crop.tx(), 100);
  EXPECT_EQ(f.crop.ty(), 67);
  // A = 30 x 3 > B = 3 x 2: x drives; y1 = 333 - R(740, 3) = 333 - 247.
  user.MouseMove("Image4", 130, 70, held);
  EXPECT_EQ(FrameOf(f), (Frame{130, 86, 500, 333}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1110×740");
  EXPECT_TRUE(OverlayShows(user, {{130, 86, 500, 333}}));
  // A = 10 x 3 < B = 53 x 2: y drives; x1 = 500 - R(639, 2), 319.5 to 320.
  user.MouseMove("Image4", 110, 120, held);
  EXPECT_EQ(FrameOf(f), (Frame{180, 120, 500, 333}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:960×640");
  user.MouseUp("Image4", 110, 120);
  EXPECT_EQ(f.crop.size(), 0);
  EXPECT_EQ(FrameOf(f), (Frame{180, 120, 500, 333}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:960×640");
  EXPECT_TRUE(OverlayShows(user, {{180, 120, 500, 333}}));
}

TEST(Drag, EachCornerMovesAloneAgainstItsOpposite) {
  struct Case {
    TPoint press, to;
    Frame want;
  };
  const Case cases[] = {
      // A = B: the vertical movement drives; x2 = 100 + R(807, 2), 403.5 to 404.
      {{500, 333}, {502, 336}, {100, 67, 504, 336}},
      {{500, 67}, {560, 60}, {100, 26, 560, 333}},  // top-right, x drives
      {{500, 67}, {505, 30}, {100, 30, 554, 333}},  // top-right, y drives
      {{100, 333}, {40, 330}, {40, 67, 500, 374}},  // bottom-left, x drives
      {{100, 333}, {95, 373}, {41, 67, 500, 373}},  // bottom-left, y drives
      // Past the opposite corner: the frame turns inside out.
      {{500, 333}, {0, 200}, {100, 67, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.want);
    User user;
    StartWithPreset(user);
    user.Drag("Image4", {c.press, c.to});
    EXPECT_EQ(FrameOf(user.form()), c.want);
    EXPECT_TRUE(OverlayShows(user, {c.want}));
  }
}

TEST(Drag, InvertedFrameShowsANegativeCropSize) {
  User user;
  StartWithPreset(user);
  user.Drag("Image4", {{500, 333}, {0, 200}});
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:-300×-200");
}

TEST(Drag, MoveKeepsTheSizeAndReleasePushesTheFrameBack) {
  User user;
  StartWithPreset(user);
  TForm1& f = user.form();
  user.MouseDown("Image4", 150, 97);
  EXPECT_EQ(f.crop.size(), 5);
  EXPECT_EQ(f.crop.tx(), 50);
  EXPECT_EQ(f.crop.ty(), 30);
  user.MouseMove("Image4", 20, 10);  // no button held: still a drag step
  EXPECT_EQ(FrameOf(f), (Frame{-30, -20, 370, 246}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  EXPECT_TRUE(OverlayShows(user, {{-30, -20, 370, 246}}));
  user.MouseUp("Image4", 20, 10);
  EXPECT_EQ(FrameOf(f), (Frame{0, 0, 400, 266}));
  EXPECT_TRUE(OverlayShows(user, {{0, 0, 400, 266}}));
}

TEST(Drag, PressPicksTheLastZoneItHits) {
  User user;
  StartWithPreset(user);
  TForm1& f = user.form();
  struct Case {
    TPoint at;
    int32_t size;  // 0: no zone, the anchor stays
    TPoint anchor;
  };
  const Case cases[] = {
      {{300, 200}, 5, {200, 133}},  // inside
      {{100, 200}, 0, {}},          // on the left line
      {{300, 5}, 0, {}},            // outside
      {{103, 70}, 1, {103, 70}},    // corner zone inside the frame
      {{97, 64}, 1, {97, 64}},      // corner zone outside the frame
      {{104, 71}, 5, {4, 4}},       // 4 pixels off the corner on both axes, inside
      {{96, 63}, 0, {}},            // the same outside
      {{497, 64}, 2, {497, 64}},   {{503, 336}, 3, {503, 336}}, {{103, 330}, 4, {103, 330}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.X << ", " << c.at.Y);
    const TPoint before{f.crop.tx(), f.crop.ty()};
    user.MouseDown("Image4", c.at.X, c.at.Y);
    EXPECT_EQ(f.crop.size(), c.size);
    EXPECT_EQ((TPoint{f.crop.tx(), f.crop.ty()}), c.size ? c.anchor : before);
    EXPECT_EQ(f.crop.bai(), 3.0);
    user.MouseUp("Image4", c.at.X, c.at.Y);
    ASSERT_EQ(FrameOf(f), (Frame{100, 67, 500, 333}));
  }
}

TEST(Drag, OverlappingCornerZonesOfAnEmptyFrameGoToTheBottomLeft) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  TForm1& f = user.form();
  // No ratio chosen yet: the corner is held but the frame stays.
  user.Drag("Image4", {{1, 1}, {60, 3}});
  EXPECT_EQ(FrameOf(f), (Frame{0, 0, 0, 0}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:");

  // With a ratio from an earlier choice the bottom-left corner moves.
  user.PickItem("RadioGroup2", 0);
  user.PickTab("TabSheet1");
  user.PickTab("TabSheet2");
  user.MouseDown("Image4", 1, 1);
  EXPECT_EQ(f.crop.size(), 4);
  user.MouseMove("Image4", 60, 3);
  EXPECT_EQ(FrameOf(f), (Frame{60, 0, 0, -40}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:-180×-120");
}

TEST(Drag, ReleasePushesTheFrameInsideKeepingItsSize) {
  struct Case {
    const char* what;
    TPoint press, to;     // a move from inside the frame, or a corner's drag
    Frame moved, pushed;  // at the last step, and once released
  };
  const Case cases[] = {
      {"moved over the right and bottom edges",
       {300, 200},
       {550, 400},
       {350, 267, 750, 533},
       {200, 134, 600, 400}},
      // Larger than the view: it keeps its size and stays beyond at the left
      // and top.
      {"grown past the view", {500, 333}, {800, 550}, {100, 67, 800, 534}, {-100, -67, 600, 400}},
      {"moved inside", {300, 200}, {310, 210}, {110, 77, 510, 343}, {110, 77, 510, 343}},
  };
  TShiftState held;
  held.Left = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    StartWithPreset(user);
    user.MouseDown("Image4", c.press.X, c.press.Y);
    user.MouseMove("Image4", c.to.X, c.to.Y, held);
    ASSERT_EQ(FrameOf(user.form()), c.moved);
    const std::string caption = user.Caption("Label14");
    user.MouseUp("Image4", c.to.X, c.to.Y);
    EXPECT_EQ(FrameOf(user.form()), c.pushed);
    EXPECT_TRUE(OverlayShows(user, {c.pushed}, true));
    EXPECT_EQ(user.Caption("Label14"), caption);
  }
}

TEST(Drag, ClickCannotBringAFrameTallerThanTheViewInside) {
  User user;
  OpenPicture(user, 2805, 560, 561, 463);  // a 561 x 112 view
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  ASSERT_EQ(FrameOf(user.form()), (Frame{196, 0, 364, 112}));
  // The bottom-right corner drawn down past the view, the height driving: the
  // release leaves the frame taller than the view, beyond the top.
  user.Drag("Image4", {{364, 112}, {374, 212}});
  const Frame tall{196, -100, 514, 112};
  ASSERT_EQ(FrameOf(user.form()), tall);
  // A plain click that hits no zone cannot bring it inside either.
  user.MouseDown("Image4", 300, 50);
  user.MouseUp("Image4", 300, 50);
  EXPECT_EQ(FrameOf(user.form()), tall);
  EXPECT_TRUE(OverlayShows(user, {tall}, true));
}

TEST(Drag, CropSizeOfADraggedFrameRoundsTheExactProduct) {
  User user;
  OpenPicture(user, 101, 202, 577, 290);  // a 100 x 200 view
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 6);
  ASSERT_EQ(FrameOf(user.form()), (Frame{0, 50, 100, 150}));
  // 50 x 1.01 lies just above 50.5: 51, where a double product gives 50.
  user.Drag("Image4", {{100, 150}, {50, 150}});
  EXPECT_EQ(FrameOf(user.form()), (Frame{0, 50, 50, 100}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:51×51");
}

TEST(Drag, WithoutAPictureTheOverlayIgnoresTheMouse) {
  User user;
  StartWithPreset(user);
  TForm1& f = user.form();
  user.MouseDown("Image4", 300, 200);  // a move starts...
  f.ClearPictures();                   // ...and the picture is cut meanwhile
  user.MouseMove("Image4", 10, 10);
  user.MouseUp("Image4", 10, 10);
  EXPECT_EQ(f.crop.size(), 0);
  user.Drag("Image4", {{103, 70}, {0, 0}});
  EXPECT_EQ(f.crop.size(), 0);
  EXPECT_EQ(FrameOf(f), (Frame{100, 67, 500, 333}));
  EXPECT_FALSE(user.HoldsGraphic("Image4"));
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace lumikado::testing
