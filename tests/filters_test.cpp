// Sharpen and blur: Convolve3x3 and its helpers on small fixtures, the fast
// box filters against a plain nine-term sum, and the two buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imaging/convolve.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// Wraps the store that Convolve3x3 returns in a new TBitmap, so results compare by Bytes like any
// other picture. Bias defaults to 0 and kernels to simd::Best(); the fast-filter test passes each
// supported set in turn.
TBitmap Filtered(const TBitmap& picture, const TKernel3x3& kernel, uint8_t divisor,
                 uint8_t bias = 0, const simd::Kernels& kernels = simd::Best()) {
  TBitmap out;
  out.SetHandle(Convolve3x3(picture.Handle(), kernel, divisor, bias, kernels));
  return out;
}

// The nine-term sum, written out plainly.
TBitmap PlainConvolution(const TBitmap& src, const TKernel3x3& kernel, int divisor, int bias) {
  const int32_t w = src.Width(), h = src.Height();
  // Reference result for every filter check: each output pixel is the weighted sum of its 3 x 3
  // neighbourhood. Coordinates are clamped to the picture, so pixels off the edge repeat the
  // nearest edge pixel. The kernel is read row by row from the top-left, at index (dy + 1) * 3 +
  // (dx + 1).
  return MakeBitmap(w, h, [&](int32_t x, int32_t y) {
    int32_t sum[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const TTriple p = src.Pixel(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
        const int k = kernel[(dy + 1) * 3 + (dx + 1)];
        sum[0] += p.B * k;
        sum[1] += p.G * k;
        sum[2] += p.R * k;
      }
    }
    auto channel = [&](int s) {
      // Integer division truncates toward zero, so a sum of -5 over 16 gives 0 rather than -1. The
      // bias is added after the division, and only then is the value clamped to 0..255.
      return static_cast<uint8_t>(std::clamp(s / divisor + bias, 0, 255));
    };
    return TTriple{channel(sum[0]), channel(sum[1]), channel(sum[2])};
  });
}

TEST(ClampByte, ClampsToAByte) {
  // The extremes of int32_t show that clamping does not overflow. The minimum is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  const std::pair<int32_t, int> cases[] = {
      {-2147483647 - 1, 0}, {-1, 0},    {0, 0},     {1, 1},
      {254, 254},           {255, 255}, {256, 255}, {2147483647, 255}};
  for (auto [value, expected] : cases) EXPECT_EQ(ClampByte(value), expected) << value;
}

TEST(PrepareBitmaps, GivesTheTargetTheSourcesSize) {
  // The target starts at 2 x 9 and must take the source's 7 x 5. The source keeps its size, and
  // the two must not share pixels.
  TBitmap source = PatternBitmap(7, 5), target(2, 9);
  PrepareBitmaps(source, target);
  EXPECT_EQ(target.Width(), 7);
  EXPECT_EQ(target.Height(), 5);
  EXPECT_EQ(source.Width(), 7);
  EXPECT_FALSE(target.SharesPixelsWith(source));
}

TEST(Convolve3x3, WorkedExamples) {
  struct Case {
    const char* what;
    int32_t w, h;
    std::vector<uint8_t> source;
    std::vector<uint8_t> sharpened, blurred;
  };
  // GreyBitmap puts each byte in all three channels. The blur is a box of ones over 9. For "one
  // row" {10, 30}, pixel 0 sums (10 + 10 + 30) three times = 150, and 150 / 9 = 16. Pixel 1 sums
  // (10 + 30 + 30) three times = 210, giving 23. For the single white pixel, every clamped
  // neighbourhood holds the centre once, so each pixel is 255 / 9 = 28.
  const Case cases[] = {
      {"step edge",
       4,
       2,
       {100, 100, 200, 200, 100, 100, 200, 200},
       {100, 81, 218, 200, 100, 81, 218, 200},
       {100, 133, 166, 200, 100, 133, 166, 200}},
      {"single white pixel",
       3,
       3,
       {0, 0, 0, 0, 255, 0, 0, 0, 0},
       {0, 0, 0, 0, 255, 0, 0, 0, 0},
       std::vector<uint8_t>(9, 28)},
      {"one row", 2, 1, {10, 30}, {6, 33}, {16, 23}},
      {"flat", 5, 4, std::vector<uint8_t>(20, 77), std::vector<uint8_t>(20, 77),
       std::vector<uint8_t>(20, 77)},
      {"one pixel", 1, 1, {201}, {201}, {201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap src = GreyBitmap(c.w, c.h, c.source);
    EXPECT_EQ(Bytes(Filtered(src, kSharpenKernel, 16)), Bytes(GreyBitmap(c.w, c.h, c.sharpened)));
    EXPECT_EQ(Bytes(Filtered(src, kBlurKernel, 9)), Bytes(GreyBitmap(c.w, c.h, c.blurred)));
  }
}

TEST(Convolve3x3, CornersReplicateTheirNeighbours) {
  // Blur at the top-left corner: the corner counts 4 times, its two edge
  // neighbours twice, the diagonal once: (4*9 + 2*18 + 2*27 + 90) / 9 = 24.
  const TBitmap src = GreyBitmap(3, 3, {9, 18, 0, 27, 90, 0, 0, 0, 0});
  EXPECT_EQ(Filtered(src, kBlurKernel, 9).Pixel(0, 0), (TTriple{24, 24, 24}));
}

TEST(Convolve3x3, FastFiltersEqualTheNineTermSum) {
  // Fixed seeds make the random pictures and kernels repeat from run to run. The sizes cover a
  // single pixel, a single row or column, and many odd widths.
  std::mt19937 rng(11);
  // Random weights run from -40 to 40, so sums can go negative. The divisor starts at 1, so no
  // case divides by zero.
  std::uniform_int_distribution<int> byte(0, 255), weight(-40, 40), divisor(1, 255);
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {1, 9},   {9, 1},  {2, 2},
                                               {5, 7},  {11, 3},  {40, 3}, {41, 5},
                                               {64, 9}, {97, 13}, {200, 2}};
  for (auto [w, h] : sizes) {
    const TBitmap src = MakeBitmap(w, h, [&](int32_t, int32_t) {
      return TTriple{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                     static_cast<uint8_t>(byte(rng))};
    });
    TKernel3x3 random;
    for (int16_t& k : random) k = static_cast<int16_t>(weight(rng));
    const uint8_t any_divisor = static_cast<uint8_t>(divisor(rng));
    for (const simd::Kernels* k : simd::Supported()) {
      SCOPED_TRACE(std::string(k->name) + " " + std::to_string(w) + "x" + std::to_string(h));
      // Each supported kernel set is checked with biases 0, 7 and 255, for the sharpen kernel, the
      // blur kernel and the random kernel alike.
      for (uint8_t bias : {0, 7, 255}) {
        EXPECT_EQ(Bytes(Filtered(src, kSharpenKernel, 16, bias, *k)),
                  Bytes(PlainConvolution(src, kSharpenKernel, 16, bias)));
        EXPECT_EQ(Bytes(Filtered(src, kBlurKernel, 9, bias, *k)),
                  Bytes(PlainConvolution(src, kBlurKernel, 9, bias)));
        EXPECT_EQ(Bytes(Filtered(src, random, any_divisor, bias, *k)),
                  Bytes(PlainConvolution(src, random, any_divisor, bias)));
      }
      // The box kernel with another divisor is no blur: the plain sum runs.
      EXPECT_EQ(Bytes(Filtered(src, kBlurKernel, 8, 0, *k)),
                Bytes(PlainConvolution(src, kBlurKernel, 8, 0)));
    }
  }
}

TEST(Convolve3x3, TakesTheStoreOverAndLeavesItsPixelsAlone) {
  const TBitmap picture = PatternBitmap(33, 21);
  const std::vector<uint8_t> before = Bytes(picture);
  HBITMAP store = picture.Handle();
  // The result is a new store of the same size, and the source's bytes are unchanged.
  HBITMAP out = Convolve3x3(store, kSharpenKernel, 16, 0);
  EXPECT_NE(out, store);
  EXPECT_EQ(out->Width(), 33);
  EXPECT_EQ(out->Height(), 21);
  EXPECT_EQ(Bytes(picture), before);

  // A divisor of 0 cannot divide: the store comes back as it was.
  EXPECT_EQ(Convolve3x3(store, kSharpenKernel, 0, 0), store);
  EXPECT_EQ(Bytes(picture), before);

  // With no input store, Convolve3x3 still returns a store, one that is zero pixels wide.
  HBITMAP none = Convolve3x3(nullptr, kBlurKernel, 9, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Width(), 0);
}

TEST(FilterButtons, FilterTheViewIntoANewWorkingCopy) {
  struct Case {
    const char* button;
    const TKernel3x3* kernel;
    uint8_t divisor;
  };
  // Each button must give the reference filter of the pasted picture with bias 0. The result lands
  // in Image1, which shares its pixels with Image3, while Image2 keeps the original. Afterwards
  // the sliders are at 0, SpeedButton4 is disabled and no message is shown.
  for (const Case& c :
       {Case{"SpeedButton12", &kSharpenKernel, 16}, Case{"SpeedButton13", &kBlurKernel, 9}}) {
    SCOPED_TRACE(c.button);
    User user;
    const TBitmap picture = PatternBitmap(120, 90);
    user.PasteAndAdjust(picture);
    user.Click(c.button);
    const TBitmap* view = user.SlotBitmap("Image1");
    EXPECT_EQ(Bytes(*view), Bytes(PlainConvolution(picture, *c.kernel, c.divisor, 0)));
    EXPECT_TRUE(view->SharesPixelsWith(*user.SlotBitmap("Image3")));
    // The loaded copy keeps the picture as it came.
    EXPECT_EQ(Bytes(*user.SlotBitmap("Image2")), Bytes(picture));
    EXPECT_EQ(user.Position("TrackBar1"), 0);
    EXPECT_EQ(user.Position("TrackBar2"), 0);
    EXPECT_FALSE(user.Enabled("SpeedButton4"));
    EXPECT_TRUE(user.Messages().empty());
  }
}

TEST(FilterButtons, FilterTheAdjustmentInAndResetTheSliders) {
  User user;
  const TBitmap picture = PatternBitmap(120, 90);
  user.PasteAndAdjust(picture);
  // The sliders move first, so the blur has to start from the adjusted view rather than the pasted
  // picture. Afterwards both sliders and their captions return to 0.
  user.Slide("TrackBar1", 4);
  user.Slide("TrackBar2", -2);
  const TBitmap adjusted = *user.SlotBitmap("Image1");
  user.Click("SpeedButton13");
  const std::vector<uint8_t> expected = Bytes(PlainConvolution(adjusted, kBlurKernel, 9, 0));
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), expected);
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), expected);
  EXPECT_EQ(user.Position("TrackBar1"), 0);
  EXPECT_EQ(user.Position("TrackBar2"), 0);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　0");
  EXPECT_EQ(user.Caption("Label2"), "コントラスト　0");
}

TEST(FilterButtons, WithoutAPictureChangeNothing) {
  // Cutting the picture with the key leaves the adjust tab and its buttons.
  User user;
  user.PasteAndAdjust(PatternBitmap(30, 20));
  user.CtrlKey('x');
  user.Advance(200);
  ASSERT_FALSE(user.HoldsGraphic("Image1"));
  // With no graphic in the view, neither button may put a picture into Image1 or Image3, and
  // neither may show a message.
  for (const char* button : {"SpeedButton12", "SpeedButton13"}) {
    user.Click(button);
    for (const char* slot : {"Image1", "Image3"}) EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
  }
  EXPECT_FALSE(user.form().PictureShown());
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace lumikado::testing
