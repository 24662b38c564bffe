// The crop overlay: laid over the fitted view on entering the trimming tab,
// hidden by leaving it, and the frame drawn and erased on it pixel for pixel.
#include "trim/overlay.h"

#include <gtest/gtest.h>

#include "tests/trim_fixture.h"

namespace lumikado::testing {
namespace {

// A 1800 x 1200 picture fitted as a 600 x 400 view.
void OpenLarge(User& user) { OpenPicture(user, 1800, 1200, 600, 490); }

TEST(Overlay, EnteringTheTabLaysAWhiteOverlayOverTheFittedView) {
  User user;
  OpenLarge(user);
  user.PickTab("TabSheet4");
  user.Click("SpeedButton14");  // actual size
  ASSERT_EQ(user.Geometry("Image1").Width(), 1800);

  user.PickTab("TabSheet2");
  TForm1& f = user.form();
  EXPECT_EQ(user.ActivePage(), "TabSheet2");
  EXPECT_EQ(f.sin, 2);
  EXPECT_EQ(user.Caption("SpeedButton14"), "実寸表示");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 600, 490}));
  EXPECT_EQ(user.Geometry("Image4"), (TRect{0, 90, 600, 490}));
  EXPECT_TRUE(user.Showing("Image4"));
  EXPECT_GT(user.Control("Image4").ZOrder(), user.Control("Image1").ZOrder());
  // The bitmap has the picture's full resolution, all white.
  EXPECT_TRUE(OverlayShows(user, {}));
  EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 1800);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ");
  EXPECT_EQ(FrameOf(f), (Frame{0, 0, 0, 0}));
  EXPECT_EQ(f.crop.size(), 0);
  EXPECT_EQ(f.crop.bai(), 3.0);
}

TEST(Overlay, EnteringTheTabFitsAViewLeftElsewhereSoFrameAndCutAgree) {
  User user;
  OpenPicture(user, 1800, 1200);  // a 559 x 373 view
  const TBitmap loaded = *user.SlotBitmap("Image2");
  user.ResizeClient(561, 300);
  // No user action leaves a fitted view elsewhere now; the entry does not
  // rely on that.
  user.form().Image1->SetTop(40);
  user.form().Image1->SetHeight(400);

  user.PickTab("TabSheet2");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 315, 300}));
  EXPECT_EQ(user.Geometry("Image4"), user.Geometry("Image1"));
  user.PickItem("RadioGroup2", 0);  // (52, 35)-(262, 175) on the 315 x 210 view
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  user.Click("SpeedButton5");
  ASSERT_EQ(user.SlotBitmap("Image1")->Width(), 1200);
  EXPECT_TRUE(IsRegionOf(*user.SlotBitmap("Image1"), loaded, 297, 200));
}

TEST(Overlay, EnteringAgainClearsTheFrameButKeepsTheRatioAndCropSize) {
  User user;
  OpenLarge(user);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 2);
  user.Drag("Image4", {{300, 200}, {310, 190}});
  TForm1& f = user.form();
  const int32_t tx = f.crop.tx(), ty = f.crop.ty(), trix = f.crop.trix(), triy = f.crop.triy();

  user.PickTab("TabSheet1");
  user.PickTab("TabSheet2");
  EXPECT_TRUE(user.Showing("Image4"));
  EXPECT_TRUE(OverlayShows(user, {}));
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ");
  EXPECT_EQ(FrameOf(f), (Frame{0, 0, 0, 0}));
  EXPECT_EQ(f.crop.size(), 0);
  EXPECT_EQ(f.crop.wx(), 4);
  EXPECT_EQ(f.crop.hy(), 3);
  EXPECT_EQ(f.crop.tx(), tx);
  EXPECT_EQ(f.crop.ty(), ty);
  EXPECT_EQ(f.crop.trix(), trix);
  EXPECT_EQ(f.crop.triy(), triy);
}

TEST(Overlay, LeavingTheTabHidesItWhereverTheFocusWas) {
  User user;
  OpenLarge(user);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);  // the focus is now inside the tab
  user.PickTab("TabSheet7");
  EXPECT_FALSE(user.Visible("Image4"));

  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  user.Focus("PageControl1");  // Tab out of the page: its exit hides the overlay
  EXPECT_FALSE(user.Visible("Image4"));
  user.PickItem("RadioGroup2", 1);  // the focus back in the page enters it afresh
  EXPECT_TRUE(user.Visible("Image4"));
  user.Focus("PageControl1");
  user.PickTab("TabSheet7");
  EXPECT_FALSE(user.Visible("Image4"));
}

TEST(Overlay, PickingTheTabWithoutAPictureLeavesTheOverlayAlone) {
  User user;
  user.PickTab("TabSheet2");
  EXPECT_EQ(user.ActivePage(), "TabSheet1");
  EXPECT_FALSE(user.Visible("Image4"));
  EXPECT_FALSE(user.HoldsGraphic("Image4"));
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
}

TEST(Overlay, FramesAreDrawnWholeAndClippedAndErasedExactly) {
  User user;
  OpenPicture(user, 300, 200);  // fits: view and overlay 300 x 200
  user.PickTab("TabSheet2");
  TForm1& f = user.form();
  // The drawing routine itself, at edges no drag of a ratio frame reaches.
  const Frame frames[] = {
      {50, 40, 250, 160},    // ordinary
      {-20, -30, 310, 205},  // every edge beyond the bitmap
      {296, 196, 303, 203},  // the bottom-right handles half outside
      {250, 160, 50, 40},    // inverted
      {100, 20, 100, 180},   // no width
      {0, 0, 0, 0},          // no frame: a point and four handles at the origin
      {400, 300, 500, 400},  // wholly outside
  };
  for (const Frame& fr : frames) {
    SCOPED_TRACE(::testing::Message() << fr);
    trim::DrawFrame(f, clYellow, fr.x1, fr.y1, fr.x2, fr.y2);
    EXPECT_TRUE(OverlayShows(user, {fr}));
    trim::DrawFrame(f, clWhite, fr.x1, fr.y1, fr.x2, fr.y2);
    EXPECT_TRUE(OverlayShows(user, {}));
  }
}

TEST(Overlay, CornerMarkKeepsTheBottomLeftPixelWhite) {
  User user;
  OpenLarge(user);
  user.PickTab("TabSheet2");
  user.ResizeClient(600, 491);  // same view; the overlay's bitmap becomes 600 x 400
  ASSERT_EQ(user.SlotBitmap("Image4")->Height(), 400);
  user.PickItem("RadioGroup2", 6);  // (200, 100)-(400, 300)
  // Move the frame so that its left and bottom lines cross at the view's
  // bottom-left pixel.
  user.MouseDown("Image4", 300, 200);
  user.MouseMove("Image4", 100, 299);
  ASSERT_EQ(FrameOf(user.form()), (Frame{0, 199, 200, 399}));
  EXPECT_EQ(user.SlotBitmap("Image4")->Pixel(0, 399), kWhite);
  EXPECT_TRUE(OverlayShows(user, {{0, 199, 200, 399}}, true));
  user.MouseUp("Image4", 100, 299);
  EXPECT_TRUE(OverlayShows(user, {{0, 199, 200, 399}}, true));
}

}  // namespace
}  // namespace lumikado::testing
