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
  EXPECT_EQ(f.crop.size(), 0);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  EXPECT_EQ(f.crop.trix(), 1200);
  EXPECT_EQ(f.crop.triy(), 800);
  EXPECT_EQ(f.crop.wx(), 3);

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
  struct Case {
    const char* what;
    bool preset;                       // the 3 : 2 frame (100, 67)-(500, 333), 1200 x 800
    std::vector<TPoint> drag;          // then dragged so, if at all
    int32_t left, top, width, height;  // the cut, full pixels
  };
  const Case cases[] = {
      {"inside", true, {{150, 97}, {250, 130}}, 600, 300, 1200, 800},
      {"pushed back inside at the release", true, {{150, 97}, {20, 10}}, 0, 0, 1200, 800},
      {"inverted: the region before the corner", true, {{500, 333}, {0, 200}}, 0, 1, 300, 200},
      // 2100 x 1400 from (-300, -201), the frame pushed back to (-100, -67):
      // what of it lies on the picture.
      {"larger than the picture: cut to it", true, {{500, 333}, {800, 550}}, 0, 0, 1800, 1199},
      {"no crop size: nothing is cut", false, {}, 0, 0, 1800, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    OpenOnTrimmingTab(user);
    const TBitmap loaded = *user.SlotBitmap("Image2");
    if (c.preset) user.PickItem("RadioGroup2", 0);
    if (!c.drag.empty()) user.Drag("Image4", c.drag);
    user.Click("SpeedButton5");
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    const TBitmap* view = user.SlotBitmap("Image1");
    EXPECT_EQ(view->Width(), c.width);
    EXPECT_EQ(view->Height(), c.height);
    EXPECT_TRUE(IsRegionOf(*view, loaded, c.left, c.top));
    EXPECT_TRUE(SamePixels(user.SlotBitmap("Image3"), *view));
    user.Click("SpeedButton6");
    ASSERT_TRUE(SamePixels(user.SlotBitmap("Image1"), loaded));
    EXPECT_TRUE(user.Messages().empty());
  }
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
  // The bottom-right corner drawn down past the view: the release leaves the
  // frame taller than the view, beyond the top, and the click of the double
  // click that trims leaves it there.
  ASSERT_EQ(FrameOf(user.form()), (Frame{196, 0, 364, 112}));
  user.Drag("Image4", {{364, 112}, {374, 212}});
  ASSERT_EQ(FrameOf(user.form()), (Frame{196, -100, 514, 112}));
  ASSERT_EQ(user.Caption("Label14"), "トリミングの大きさ:1590×1060");
  user.DoubleClick("Image4", 300, 50);
  // Taller than the picture: the cut keeps the width and takes the full
  // height.
  const TBitmap* view = user.SlotBitmap("Image1");
  EXPECT_EQ(view->Width(), 1590);
  EXPECT_EQ(view->Height(), 560);
  EXPECT_TRUE(IsRegionOf(*view, loaded, 980, 0));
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
