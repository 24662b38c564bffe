// Aspect-ratio presets: the centred frames, the crop size at full resolution
// with its rounding, and the redraw when the window is resized.
#include <gtest/gtest.h>

#include <string>

#include "platform/jpeg.h"
#include "tests/trim_fixture.h"

namespace lumikado::testing {
namespace {

TEST(Presets, EachItemPlacesItsFrameAndShowsTheCropSize) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);  // a 600 x 400 view, 3 pixels per view pixel
  user.PickTab("TabSheet2");
  struct Case {
    int item;
    Frame frame;
    int32_t wx, hy;
    const char* caption;
  };
  const Case cases[] = {
      {0, {100, 67, 500, 333}, 3, 2, "トリミングの大きさ:1200×800"},
      {1, {211, 66, 389, 333}, 2, 3, "トリミングの大きさ:534×801"},
      {2, {100, 50, 500, 350}, 4, 3, "トリミングの大きさ:1200×900"},
      {3, {200, 66, 400, 333}, 3, 4, "トリミングの大きさ:600×800"},
      {4, {150, 75, 450, 325}, 6, 5, "トリミングの大きさ:900×750"},
      {5, {217, 100, 383, 300}, 5, 6, "トリミングの大きさ:495×594"},
      {6, {200, 100, 400, 300}, 1, 1, "トリミングの大きさ:600×600"},
      {0, {100, 67, 500, 333}, 3, 2, "トリミングの大きさ:1200×800"},
  };
  TForm1& f = user.form();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    user.PickItem("RadioGroup2", c.item);
    EXPECT_EQ(FrameOf(f), c.frame);
    EXPECT_EQ(f.crop.wx(), c.wx);
    EXPECT_EQ(f.crop.hy(), c.hy);
    EXPECT_EQ(f.crop.bai(), 3.0);
    EXPECT_EQ(user.Caption("Label14"), c.caption);
    // The previous frame is gone without a trace.
    EXPECT_TRUE(OverlayShows(user, {c.frame}));
  }
}

TEST(Presets, CropSizeRoundsTheExactProductHalfToEven) {
  struct Case {
    int32_t w, h, client_w, client_h;
    int item;
    int32_t frame_width;
    const char* caption;
  };
  const Case cases[] = {
      // 375 x 2.5 = 937.5 goes to 938, then down to a multiple of 3.
      {1405, 940, 562, 466, 0, 375, "トリミングの大きさ:936×624"},
      // 373 x 2.5 = 932.5 goes to 932.
      {1400, 1000, 561, 490, 0, 373, "トリミングの大きさ:930×620"},
      // 186 x (208 / 192) lies just below 201.5; a double product would
      // land on the half and give 202.
      {208, 404, 577, 463, 6, 186, "トリミングの大きさ:201×201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    User user;
    OpenPicture(user, c.w, c.h, c.client_w, c.client_h);
    user.PickTab("TabSheet2");
    user.PickItem("RadioGroup2", c.item);
    EXPECT_EQ(user.form().crop.x2() - user.form().crop.x1(), c.frame_width);
    EXPECT_EQ(user.Caption("Label14"), c.caption);
  }
}

// On a photo much wider or taller than the ratio, the frame is the largest
// of the ratio that lies on the view; label, trim and saved file all have the
// size it names, in the preset's ratio.
TEST(Presets, OnAWideOrTallPhotoTheFrameLiesOnTheViewAndTheTrimCutsWhatItNames) {
  struct Case {
    int32_t w, h, client_w;
    int item;
    Frame frame;
    int32_t crop_w, crop_h;
  };
  const Case cases[] = {
      {4800, 1600, 577, 0, {144, 0, 432, 192}, 2394, 1596},  // a 577 x 192 view
      {1800, 4000, 577, 3, {0, 75, 167, 298}, 1800, 2400},   // a 167 x 373 view
      {2805, 560, 561, 0, {196, 0, 364, 112}, 840, 560},     // a 561 x 112 view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << ", item " << c.item);
    User user;
    OpenPicture(user, c.w, c.h, c.client_w, 463);
    user.PickTab("TabSheet2");
    user.PickItem("RadioGroup2", c.item);
    EXPECT_EQ(FrameOf(user.form()), c.frame);
    EXPECT_TRUE(OverlayShows(user, {c.frame}));
    const std::string size = std::to_string(c.crop_w) + "×" + std::to_string(c.crop_h);
    EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:" + size);

    user.Click("SpeedButton5");
    ASSERT_EQ(user.SlotBitmap("Image1")->Width(), c.crop_w);
    ASSERT_EQ(user.SlotBitmap("Image1")->Height(), c.crop_h);
    const std::string saved = TempDir() + "/cut.jpg";
    user.AnswerSave(saved);
    user.PickTab("TabSheet1");
    user.PickItem("RadioGroup1", 0);
    user.Click("SpeedButton2");
    TJPEGImage file;
    file.LoadFromFile(saved);
    EXPECT_EQ(std::to_string(file.Width()) + "×" + std::to_string(file.Height()), size);
  }
}

TEST(Presets, ResizeBringsBackTheSelectedPresetsFrame) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  user.Drag("Image4", {{300, 200}, {250, 150}});  // a frame of the user's own

  user.ResizeClient(900, 690);  // a 900 x 600 view, 2 pixels per view pixel
  EXPECT_EQ(FrameOf(user.form()), (Frame{150, 100, 750, 500}));
  EXPECT_EQ(user.form().crop.bai(), 2.0);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 900);
  EXPECT_TRUE(OverlayShows(user, {{150, 100, 750, 500}}));
}

TEST(Presets, ResizeWithoutAPresetRedrawsTheFrameWhereItIs) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  // No preset chosen since start: the handles around the origin, no size.
  user.ResizeClient(600, 491);
  EXPECT_TRUE(OverlayShows(user, {{0, 0, 0, 0}}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:");

  // A choice, then a fresh entry: the ratio is known, the frame is not.
  user.PickItem("RadioGroup2", 0);
  EXPECT_TRUE(OverlayShows(user, {{100, 67, 500, 333}}));
  user.PickTab("TabSheet1");
  user.PickTab("TabSheet2");
  user.ResizeClient(600, 490);
  EXPECT_TRUE(OverlayShows(user, {{0, 0, 0, 0}}));
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:0×0");
}

TEST(Presets, ResizeOnAnotherTabOnlyResizesTheOverlay) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  user.PickTab("TabSheet1");
  const std::string size = user.Caption("Label14");
  user.ResizeClient(750, 590);  // a 750 x 500 view
  EXPECT_EQ(FrameOf(user.form()), (Frame{100, 67, 500, 333}));
  EXPECT_EQ(user.Caption("Label14"), size);
  EXPECT_EQ(user.Geometry("Image4"), (TRect{0, 90, 750, 590}));
  // The old drawing is kept at the top left of the resized bitmap.
  EXPECT_TRUE(OverlayShows(user, {{100, 67, 500, 333}}));
}

TEST(Presets, WithoutAPictureAChoiceChangesNothing) {
  User user;
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  TForm1& f = user.form();
  f.ClearPictures();  // as a cut by shortcut does, on this tab
  user.PickItem("RadioGroup2", 3);
  EXPECT_EQ(FrameOf(f), (Frame{100, 67, 500, 333}));
  EXPECT_EQ(f.crop.wx(), 3);
  EXPECT_EQ(f.crop.hy(), 2);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  EXPECT_FALSE(user.HoldsGraphic("Image4"));
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace lumikado::testing
