// Fitting the view below the tab strip, the resize re-fit and the two-pass clear.
#include <gtest/gtest.h>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

TEST(FitToWindow, KeepsProportionsInsideThePictureArea) {
  User user;  // client area 577 x 463: picture area 577 x 373
  struct Case {
    int32_t w, h, want_w, want_h;
  };
  // Against the 577 x 373 area, 3000 x 2000 is held by the height: 3000 x 373 / 2000 = 559.5, cut
  // to 559. 578 x 373 is held by the width: 373 x 577 / 578 = 372.4, cut to 372.
  for (Case c : {Case{400, 300, 400, 300}, Case{3000, 2000, 559, 373}, Case{2000, 500, 577, 144},
                 Case{500, 2000, 93, 373}, Case{600, 100, 577, 96}, Case{578, 373, 577, 372},
                 Case{577, 374, 575, 373}, Case{0, 0, 0, 0}, Case{800, 600, 497, 373},
                 Case{2000, 300, 577, 86}, Case{4000, 1000, 577, 144}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    // Each case starts from a 1 x 1 view at (5, 6), so the call with false is seen to change only
    // the size and to keep that corner.
    user.form().Image1->SetBounds(5, 6, 1, 1);
    user.form().FitToWindow(c.w, c.h, false);
    EXPECT_EQ(user.Geometry("Image1"), (TRect{5, 6, 5 + c.want_w, 6 + c.want_h}));
    user.form().FitToWindow(c.w, c.h, true);
    EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, c.want_w, 90 + c.want_h}));
  }
}

TEST(FormResize, RefitsTheShownPictureAndTheOverlay) {
  User user;
  // Open the picture the way opening does, without a file.
  TBitmap pic = PatternBitmap(1000, 500);
  TForm1& f = user.form();
  f.Image1->Picture().Assign(&pic);
  f.Image3->Picture().Assign(&pic);
  // 1000 x 500 in 577 x 373 is held by the width: 500 x 577 / 1000 = 288.5, cut to 288.
  f.FitToWindow(1000, 500, true);
  TBitmap overlay = SolidBitmap(10, 10, TTriple{255, 255, 255});
  f.Image4->Picture().Assign(&overlay);

  user.ResizeClient(577, 464);
  user.ResizeClient(577, 463);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 577, 90 + 288}));
  EXPECT_EQ(user.Geometry("Image4").Width(), 577);
  EXPECT_EQ(user.Geometry("Image4").Height(), 288);
  EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 577);
  EXPECT_EQ(user.SlotBitmap("Image4")->Height(), 288);
  EXPECT_EQ(user.SlotBitmap("Image4")->Pixel(576, 287), (TTriple{255, 255, 255}));

  // A fitted view is fitted again at the area's corner, wherever it was left.
  f.Image1->SetLeft(-3);
  user.ResizeClient(1200, 900);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 1000, 90 + 500}));
  // Below the minimum: pushed back, then fitted to the minimum.
  user.ResizeClient(100, 50);
  EXPECT_EQ(user.ClientWidth(), 561);
  EXPECT_EQ(user.ClientHeight(), 110);
  EXPECT_EQ(user.Geometry("Image1").Width(), 40);
  EXPECT_EQ(user.Geometry("Image1").Height(), 20);
}

TEST(FormResize, WhileEpIsSetOnlyTheMinimumIsEnforced) {
  User user;
  TBitmap pic = PatternBitmap(1000, 500);
  TForm1& f = user.form();
  f.Image1->Picture().Assign(&pic);
  f.FitToWindow(1000, 500, true);
  // With ep set, the resize clears it and leaves the view at its 577 x 288 fit, although the
  // window grew.
  f.ep = true;
  user.ResizeClient(800, 600);
  EXPECT_FALSE(f.ep);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 577, 90 + 288}));
}

TEST(ClearPictures, EmptiesTheSlotsInTwoPasses) {
  User user;
  TForm1& f = user.form();
  TBitmap pic = PatternBitmap(64, 48);
  for (TImage* slot : {f.Image1, f.Image2, f.Image3, f.Image4, f.Image5})
    slot->Picture().Assign(&pic);
  f.SpeedButton4->SetEnabled(true);
  f.TrackBar1->SetPosition(4);

  // The first pass resets TrackBar1, starts Timer1 and empties only Image2 and Image4.
  user.Click("SpeedButton7");
  EXPECT_EQ(user.Position("TrackBar1"), 0);
  EXPECT_TRUE(f.Timer1->Enabled());
  for (const char* slot : {"Image2", "Image4"}) EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
  // Clearing again within the interval does not restart it.
  user.Advance(150);
  // Timer1 is off 50 ms after this click and 200 ms after the first, so the second click left the
  // first click's interval running.
  user.Click("SpeedButton7");
  user.Advance(50);
  EXPECT_FALSE(f.Timer1->Enabled());
  for (const char* slot : {"Image1", "Image2", "Image3", "Image4"})
    EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
  // The second pass empties Image1 and Image3 but keeps Image5, leaves undo enabled, resets
  // SpeedButton14's caption and shows no message.
  EXPECT_TRUE(user.HoldsGraphic("Image5"));
  EXPECT_TRUE(user.Enabled("SpeedButton4"));
  EXPECT_EQ(user.Caption("SpeedButton14"), "実寸表示");
  EXPECT_TRUE(user.Messages().empty());
}

TEST(ClearPictures, WithNoPictureStillRunsTheSecondPass) {
  User user;
  user.Click("SpeedButton7");
  EXPECT_TRUE(user.form().Timer1->Enabled());
  user.Advance(200);
  EXPECT_FALSE(user.form().Timer1->Enabled());
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
}

}  // namespace
}  // namespace lumikado::testing
