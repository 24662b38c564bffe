// Brightness and contrast: the per-byte function, its vector form, and the
// two sliders of the adjust tab as a user moves them.
#include "imaging/adjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// Every byte value at least once, in all three channels, on 91 pixels:
// whole vectors and a tail.
TBitmap AllBytes() {
  // The 91 x 3 bitmap holds 819 bytes, so the offsets run past 255 and wrap; pixel (85, 0) starts
  // at offset 255 and holds 255, 0, 1.
  return MakeBitmap(91, 3, [](int32_t x, int32_t y) {
    // i is the offset of the pixel's first byte in row-major order at 3 bytes a pixel; for (5, 1)
    // it is 3 x 96 = 288, which gives 32, 33, 34.
    const int i = 3 * (y * 91 + x);
    return TTriple{static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i + 1) % 256),
                   static_cast<uint8_t>((i + 2) % 256)};
  });
}

// Each case is (t, c, p, expected): brightness position, contrast position, input byte and the
// table's output for it.
TEST(BrightnessContrast, WorkedValues) {
  struct Case {
    int32_t t, c;
    int p, expected;
  };
  const Case cases[] = {
      // Contrast alone.
      {0, 16, 0, 0},
      {0, 16, 50, 27},
      {0, 16, 128, 144},
      {0, 16, 200, 252},
      {0, 16, 255, 255},
      {0, 1, 0, 0},
      {0, 1, 50, 48},
      {0, 1, 128, 128},
      {0, 1, 200, 202},
      {0, 1, 255, 255},
      {0, -1, 0, 2},
      {0, -1, 50, 52},
      {0, -1, 128, 128},
      {0, -1, 200, 199},
      {0, -1, 255, 252},
      {0, -16, 0, 47},
      {0, -16, 50, 72},
      {0, -16, 128, 111},
      {0, -16, 200, 147},
      {0, -16, 255, 175},
      // c = 16 spreads a ramp around a pivot near 96.
      {0, 16, 96, 96},
      // Brightness alone: 4 t, clamped.
      {16, 0, 0, 64},
      {16, 0, 190, 254},
      {16, 0, 191, 255},
      {-16, 0, 64, 0},
      {-16, 0, 65, 1},
      {-16, 0, 255, 191},
      // Contrast first, then brightness: 100 + 10 - 12 = 98, then + 8.
      {2, 4, 100, 106},
  };
  // The failure message names t, c and p, so one wrong entry among the cases can be found.
  for (const Case& k : cases)
    EXPECT_EQ(BrightnessContrastTable(k.t, k.c)[k.p], k.expected)
        << "t " << k.t << " c " << k.c << " p " << k.p;

  // The 0..255 ramp is what the table must equal when both sliders stand at 0.
  std::vector<uint8_t> identity(256);
  std::iota(identity.begin(), identity.end(), 0);
  const auto zero = BrightnessContrastTable(0, 0);
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), identity.begin()));
  // Because min and max are taken over all 256 entries, no input at contrast -16 maps outside
  // 47..175, the values the end cases show.
  const auto flat = BrightnessContrastTable(0, -16);
  EXPECT_EQ(*std::min_element(flat.begin(), flat.end()), 47);
  EXPECT_EQ(*std::max_element(flat.begin(), flat.end()), 175);
}

// Each kernel set is checked on a 0..255 ramp at all 33 x 33 pairs from -16 to 16. Adjust must
// report 256 bytes done and produce exactly the table's bytes.
TEST(BrightnessContrast, VectorFormAgreesWithTheTableForEverySliderPair) {
  std::vector<uint8_t> ramp(256), out(256);
  std::iota(ramp.begin(), ramp.end(), 0);
  for (const simd::Kernels* k : simd::Supported()) {
    for (int32_t t = -16; t <= 16; ++t) {
      for (int32_t c = -16; c <= 16; ++c) {
        const auto table = BrightnessContrastTable(t, c);
        ASSERT_EQ(k->Adjust(ramp.data(), out.data(), 256, BrightnessContrastParams(t, c)), 256u);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), table.begin()))
            << k->name << " t " << t << " c " << c;
      }
    }
  }
}

// Each kernel set has one view bitmap that keeps the previous pair's output. Each check compares
// against the unchanged work bitmap, so a result that built on the earlier output would fail.
TEST(BrightnessContrast, AdjustViewMapsEveryByteThroughTheTable) {
  const TBitmap work = AllBytes();
  for (const simd::Kernels* k : simd::Supported()) {
    TBitmap view = work;
    // {0, 0} comes just before {5, 5}, so the identity result must also be written into the view,
    // not skipped.
    for (auto [t, c] : {std::pair{3, 0}, {0, -7}, {-16, 16}, {16, -16}, {0, 0}, {5, 5}}) {
      AdjustView(view, work, t, c, *k);
      EXPECT_EQ(Bytes(view), Mapped(Bytes(work), t, c)) << k->name << " t " << t << " c " << c;
    }
  }
  // Empty bitmaps, as a clear leaves them, have nothing to adjust.
  TBitmap view, empty;
  // An empty source leaves an empty view; no kernel set is passed here.
  AdjustView(view, empty, 0, 5);
  EXPECT_TRUE(view.Empty());
}

// PasteAndAdjust ends on TabSheet4 with both sliders at 0. Image3 then holds the pasted bytes at
// the picture's own width of 91.
TEST(AdjustTab, EnteringCopiesTheViewAndShowsThePositions) {
  User user;
  const TBitmap picture = AllBytes();
  user.PasteAndAdjust(picture);
  EXPECT_EQ(user.ActivePage(), "TabSheet4");
  EXPECT_EQ(user.form().sin, 4);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　0");
  EXPECT_EQ(user.Caption("Label2"), "コントラスト　0");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), Bytes(picture));
  EXPECT_EQ(user.Geometry("Image3").Width(), 91);

  // Leaving and entering again keeps the positions and shows them.
  user.Slide("TrackBar2", -3);
  // The visit goes through TabSheet7 before coming back, so the re-entry sets the captions again
  // from the kept position.
  user.PickTab("TabSheet7");
  user.PickTab("TabSheet4");
  EXPECT_EQ(user.Position("TrackBar2"), -3);
  EXPECT_EQ(user.Caption("Label2"), "コントラスト　-3");
}

// Image1 is the view and Image3 the working copy. Every slide maps the original bytes with both
// current positions, so the steps 4, then -3, then -16 give (4, -3) and then (-16, -3), never a
// running sum.
TEST(AdjustTab, SlidersRedrawTheViewFromTheUnchangedWorkingCopy) {
  User user;
  const TBitmap picture = AllBytes();
  user.PasteAndAdjust(picture);
  const std::vector<uint8_t> original = Bytes(picture);

  user.Slide("TrackBar1", 4);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　4");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Mapped(original, 4, 0));
  user.Slide("TrackBar2", -3);
  EXPECT_EQ(user.Caption("Label2"), "コントラスト　-3");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Mapped(original, 4, -3));
  user.Slide("TrackBar1", -16);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　-16");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Mapped(original, -16, -3));
  // After three slides the working copy still matches the pasted bytes.
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), original);

  // Back at 0 the view equals the working copy again, byte for byte.
  user.Slide("TrackBar1", 0);
  user.Slide("TrackBar2", 0);
  // Messages stays empty because no step of the sequence shows a dialog.
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), original);
  EXPECT_TRUE(user.Messages().empty());
}

// The first slide gives the view its own pixel store, separate from Image3. Each later position,
// including 0, must write into that same store.
TEST(AdjustTab, SliderStepsAfterTheFirstReuseTheViewsPixels) {
  User user;
  user.PasteAndAdjust(PatternBitmap(640, 480));
  user.Slide("TrackBar1", 1);
  const TBitmap* view = user.SlotBitmap("Image1");
  // The store is taken after the first slide, since only from then on must it stay the same.
  const TPixelStore* store = view->Handle().get();
  EXPECT_FALSE(view->SharesPixelsWith(*user.SlotBitmap("Image3")));
  for (int t : {2, 3, 0, -5, 16}) {
    user.Slide("TrackBar1", t);
    EXPECT_EQ(user.SlotBitmap("Image1")->Handle().get(), store) << t;
  }
}

// Within one visit 8 then 4 gives the effect of 4 alone. Leaving and entering again makes that
// result the new working copy, so 5 then applies on top of 4.
TEST(AdjustTab, AdjustmentsCompoundAcrossVisitsButNotWithinOne) {
  User user;
  user.OpenPhoto(320, 240);
  const std::vector<uint8_t> opened = Bytes(*user.SlotBitmap("Image1"));
  user.PickTab("TabSheet4");
  user.Slide("TrackBar1", 8);
  user.Slide("TrackBar1", 4);
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Mapped(opened, 4, 0));

  // Entering again makes the brightened view the working copy; the next
  // step applies the whole position on top of it.
  user.PickTab("TabSheet1");
  user.PickTab("TabSheet4");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), Mapped(opened, 4, 0));
  // The whole position 5 is applied, not the difference of 1 from the earlier 4.
  user.Slide("TrackBar1", 5);
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Mapped(Mapped(opened, 4, 0), 5, 0));
}

// Both ways of clearing, the delete button on TabSheet1 and Ctrl+X on the adjust tab, must leave
// slider 1 at 0 and both slots empty.
TEST(AdjustTab, ClearingWithASliderAwayFromZeroLeavesNothingShown) {
  struct Case {
    const char* what;
    bool by_key;
  };
  for (const Case& c : {Case{"delete button", false}, Case{"Ctrl+X", true}}) {
    SCOPED_TRACE(c.what);
    User user;
    user.PasteAndAdjust(PatternBitmap(64, 48));
    user.Slide("TrackBar1", 4);
    if (c.by_key) {
      user.CtrlKey('x');
    } else {
      user.PickTab("TabSheet1");
      user.Click("SpeedButton7");
    }
    // The slider went back to 0 with nothing left to redraw.
    EXPECT_EQ(user.Position("TrackBar1"), 0);
    EXPECT_EQ(user.Caption("Label1"), "明るさ　　0");
    for (const char* slot : {"Image1", "Image3"}) EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
    EXPECT_FALSE(user.form().PictureShown());

    // The 200 ms advance runs the clear's timed second pass; nothing may reappear afterwards.
    user.Advance(200);
    EXPECT_FALSE(user.HoldsGraphic("Image1"));
    EXPECT_FALSE(user.HoldsGraphic("Image3"));
    EXPECT_TRUE(user.Messages().empty());
  }
}

// In the first case the slide comes before the second pass, which puts the slider back to 0. In
// the second it comes after, so the contrast caption keeps -4.
TEST(AdjustTab, AfterACutTheSlidersChangeNothingAndTheNextPictureOpens) {
  struct Case {
    const char* what;
    bool after_the_second_pass;
    const char* track_bar;
    int position;
    const char* label;
    const char* caption;
  };
  const Case cases[] = {
      {"at once", false, "TrackBar1", 8, "Label1", "明るさ　　0"},  // the second pass resets it
      {"after the clear", true, "TrackBar2", -4, "Label2", "コントラスト　-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    user.PasteAndAdjust(PatternBitmap(64, 48));
    user.CtrlKey('x');
    // Only this case lets the second pass run before the slide.
    if (c.after_the_second_pass) user.Advance(200);
    user.Slide(c.track_bar, c.position);
    user.Advance(200);
    // The labels follow the slider; no picture appears.
    EXPECT_EQ(user.Caption(c.label), c.caption);
    for (const char* slot : {"Image1", "Image3"}) EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
    EXPECT_FALSE(user.form().PictureShown());

    // The empty window takes the next picture.
    user.PickTab("TabSheet1");
    // The open has to give a 40-wide picture with no message, showing that the cleared state takes
    // a new picture.
    user.OpenPhoto(40, 30);
    EXPECT_TRUE(user.Messages().empty());
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 40);
  }
}

}  // namespace
}  // namespace lumikado::testing
