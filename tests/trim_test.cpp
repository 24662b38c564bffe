// The trim: snapshot, the cut from the working copy at full resolution, the
// overlay resized; the undo; and the crop rectangles that reach outside.
#include <gtest/gtest.h>

#include "tests/trim_fixture.h"

namespace lumikado::testing {
namespace {

TEST(Trim, CutsTheFrameAtFullResolutionAndUndoBringsThePictureBack) {
  User user;
  OpenOnTrimmingTab(user);
  user.PickItem("RadioGroup2", 0);  // (100, 67)-(500, 333): 1200 x 800
  const TBitmap loaded = *user.SlotBitmap("Image2");
  TForm1& f = user.form();

  user.Click("SpeedButton5");
  const TBitmap* view = user.SlotBitmap("Image1");
  ASSERT_EQ(view->Width(), 1200);
  ASSERT_EQ(view->Height(), 800);
  EXPECT_TRUE(IsRegionOf(*view, loaded, 300, 201));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), *view));
  EXPECT_EQ(user.Geometry("Image3").Width(), 1200);
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image5"), loaded));
  EXPECT_EQ(user.SlotBitmap("Image2")->Width(), 1800);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 600, 490}));
  EXPECT_EQ(user.Geometry("Image4"), (TRect{0, 90, 600, 490}));
  EXPECT_TRUE(user.Showing("Image4"));
  EXPECT_TRUE(OverlayShows(user, {}));
  EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 1200);
  EXPECT_EQ(user.SlotBitmap("Image4")->Height(), 800);
  EXPECT_TRUE(user.Enabled("SpeedButton4"));
  EXPECT_TRUE(user.Enabled("SpeedButton6"));
  EXPECT_EQ(FrameOf(f), (Frame{0, 0, 0, 0}));
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  EXPECT_EQ(f.trix, 1200);
  EXPECT_EQ(f.triy, 800);
  EXPECT_EQ(f.wx, 3);

  // A frame drawn after the trim and abandoned by the undo keeps its fields.
  user.PickItem("RadioGroup2", 2);
  const Frame abandoned = FrameOf(f);
  user.Click("SpeedButton6");
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image1"), loaded));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), loaded));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image5"), loaded));
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 600, 490}));
  EXPECT_EQ(user.Geometry("Image4"), (TRect{0, 90, 600, 490}));
  EXPECT_TRUE(OverlayShows(user, {}));
  EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 1800);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:");
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  EXPECT_FALSE(user.Enabled("SpeedButton6"));
  EXPECT_EQ(FrameOf(f), abandoned);
  user.PickItem("RadioGroup2", 0);
  EXPECT_TRUE(OverlayShows(user, {{100, 67, 500, 333}}));
}

TEST(Trim, CropRectangleIsKeptInsideTheWorkingCopy) {
  User user;
  OpenOnTrimmingTab(user);
  const TBitmap loaded = *user.SlotBitmap("Image2");
  TForm1& f = user.form();
  struct Case {
    const char* what;
    int32_t x1, y1, trix, triy;  // the frame's corner in the view, the crop size
    int32_t left, top, width, height;
  };
  const Case cases[] = {
      {"inside", 100, 67, 1200, 800, 300, 201, 1200, 800},
      {"inverted: the region before the corner", 500, 333, -1200, -800, 300, 199, 1200, 800},
      {"over the right and bottom edges: moved in", 201, 134, 1200, 800, 600, 400, 1200, 800},
      {"larger than the picture: cut to it", -150, -100, 2250, 1500, 0, 0, 1800, 1200},
      {"a pan anchor wider than the picture", 0, 0, 5000, 300, 0, 0, 1800, 300},
      {"too wide and wholly to the right: nothing is cut", 700, 0, 2000, 100, 0, 0, 1800, 1200},
      {"no crop size: nothing is cut", 0, 0, 0, 0, 0, 0, 1800, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A frame on screen whose size the label names.
    SetFrame(f, {c.x1, c.y1, c.x1, c.y1});
    f.trix = c.trix;
    f.triy = c.triy;
    f.framed = true;
    user.Click("SpeedButton5");
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    const TBitmap* view = user.SlotBitmap("Image1");
    EXPECT_EQ(view->Width(), c.width);
    EXPECT_EQ(view->Height(), c.height);
    EXPECT_TRUE(IsRegionOf(*view, loaded, c.left, c.top));
    EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), *view));
    user.Click("SpeedButton6");
    ASSERT_TRUE(SamePixels(user.SlotBitmap("Image1"), loaded));
  }
  EXPECT_TRUE(user.Messages().empty());
}

// The cut shares the pixels of the picture it was cut from: every edit of it
// must leave the snapshot, and so the undo, untouched.
TEST(Trim, EditsOfTheCutLeaveTheSnapshotThatUndoBringsBack) {
  User user;
  OpenOnTrimmingTab(user);
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.PickItem("RadioGroup2", 0);
  user.Click("SpeedButton5");
  const TBitmap cut = *user.SlotBitmap("Image1");
  user.PickTab("TabSheet4");
  user.Slide("TrackBar1", 7);
  user.Click("SpeedButton12");  // シャープ
  user.Slide("TrackBar2", -4);
  user.Click("SpeedButton13");  // ぼかし
  EXPECT_FALSE(SamePixels(user.SlotBitmap("Image1"), cut));
  EXPECT_TRUE(IsRegionOf(cut, loaded, 300, 201));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image2"), loaded));
  user.PickTab("TabSheet2");
  user.Click("SpeedButton6");  // 元に戻す
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image1"), loaded));
}

TEST(Trim, InvertedFrameTrimsTheRegionItCovers) {
  User user;
  OpenOnTrimmingTab(user);
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.PickItem("RadioGroup2", 0);
  user.Drag("Image4", {{500, 333}, {0, 200}});  // (100, 67)-(0, 0)
  user.Click("SpeedButton5");
  const TBitmap* view = user.SlotBitmap("Image1");
  EXPECT_EQ(view->Width(), 300);
  EXPECT_EQ(view->Height(), 200);
  EXPECT_TRUE(IsRegionOf(*view, loaded, 0, 1));
}

TEST(Trim, DoubleClickTrimsAfterTheClickHasPushedTheFrameBack) {
  User user;
  OpenPicture(user, 2805, 560, 561, 463);  // a 561 x 112 view, 5 pixels per view pixel
  user.PickTab("TabSheet2");
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.PickItem("RadioGroup2", 0);
  // A frame taller than the view, (93, -68)-(467, 180), 1869 x 1246: a
  // smaller window redraws a frame that no preset is selected for where it
  // was.
  TForm1& f = user.form();
  f.DrawCropFrame(clWhite);
  SetFrame(f, {93, -68, 467, 180});
  f.DrawCropFrame(clYellow);
  f.ShowCropSize();
  user.DoubleClick("Image4", 300, 50);
  // The frame stands at (93, -136)-(467, 112), taller than the picture: the
  // cut keeps the width and takes the full height.
  const TBitmap* view = user.SlotBitmap("Image1");
  EXPECT_EQ(view->Width(), 1869);
  EXPECT_EQ(view->Height(), 560);
  EXPECT_TRUE(IsRegionOf(*view, loaded, 465, 0));
  EXPECT_TRUE(user.Enabled("SpeedButton6"));
}

TEST(Trim, TrimmingAgainWithoutAFrameKeepsThePictureAndTheSnapshot) {
  User user;
  OpenOnTrimmingTab(user);
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.PickItem("RadioGroup2", 4);
  user.Click("SpeedButton5");
  const TBitmap first = *user.SlotBitmap("Image1");
  ASSERT_EQ(first.Width(), 900);
  user.Click("SpeedButton5");
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image1"), first));
  // The undo still goes back to the picture before the one trim.
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image5"), loaded));
}

TEST(Trim, ACropWithNoAreaChangesNothing) {
  // Before any ratio is chosen the crop size is 0 x 0.
  struct Case {
    const char* what;
    bool resized_first;  // a snapshot to keep, and undo buttons enabled
    bool double_click;
  };
  const Case cases[] = {
      {"the trim button", false, false},
      {"a double click on the overlay", false, true},
      {"the trim button after a resize", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    OpenPicture(user, 1800, 1200, 600, 490);
    if (c.resized_first) {
      user.PickTab("TabSheet3");
      user.TypeInto("Edit1", "900");
      user.Click("SpeedButton3");
    }
    user.PickTab("TabSheet2");
    const TBitmap shown = *user.SlotBitmap("Image1");
    const bool had_snapshot = user.HoldsGraphic("Image5");
    const TBitmap snapshot = had_snapshot ? *user.SlotBitmap("Image5") : TBitmap();
    const TRect view = user.Geometry("Image1");

    if (c.double_click) {
      user.DoubleClick("Image4", 300, 200);
    } else {
      user.Click("SpeedButton5");
    }
    EXPECT_TRUE(SamePixels(user.SlotBitmap("Image1"), shown));
    EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), shown));
    EXPECT_EQ(user.Geometry("Image1"), view);
    EXPECT_EQ(user.HoldsGraphic("Image5"), had_snapshot);
    if (had_snapshot) {
      EXPECT_TRUE(SamePixels(user.SlotBitmap("Image5"), snapshot));
    }
    EXPECT_EQ(user.Enabled("SpeedButton4"), c.resized_first);
    EXPECT_EQ(user.Enabled("SpeedButton6"), c.resized_first);
    EXPECT_TRUE(user.Messages().empty());

    // A frame chosen now cuts as usual.
    user.PickItem("RadioGroup2", 0);
    user.Click("SpeedButton5");
    EXPECT_EQ(user.SlotBitmap("Image1")->Width(), shown.Width() * 2 / 3);
  }
}

TEST(Trim, WithoutAPictureTrimDoesNothingAndUndoRestoresTheSnapshot) {
  User user;
  OpenOnTrimmingTab(user);
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.PickItem("RadioGroup2", 0);
  user.Click("SpeedButton5");
  TForm1& f = user.form();
  f.ClearPictures();  // as a cut by shortcut does, on this tab

  user.Click("SpeedButton5");
  user.DoubleClick("Image4", 300, 200);
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image5"), loaded));
  EXPECT_TRUE(user.Enabled("SpeedButton6"));

  user.Click("SpeedButton6");
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image1"), loaded));
  EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), loaded));
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 600, 490}));
  EXPECT_TRUE(OverlayShows(user, {}));
  EXPECT_FALSE(user.Enabled("SpeedButton6"));
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace lumikado::testing
