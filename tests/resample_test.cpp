// AreaResample: worked values, errors, and the fast two-pass form against the
// direct formula, cell by cell, on random pictures.
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/sysutils.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// The direct formula: every target pixel visits every source cell of its
// window and adds the integral of the bilinear surface over the covered part
// of the cell. Returns the values before rounding, three per pixel (B, G, R).
std::vector<double> DirectValues(const TBitmap& src, int32_t W2, int32_t H2) {
  const int32_t W = src.Width(), H = src.Height();
  const double areaRatio = static_cast<double>(Mul32(W, H)) / W2 / H2;
  const double xRatio = static_cast<double>(W) / W2, yRatio = static_cast<double>(H) / H2;
  auto coverage = [](int64_t i, double lo, double hi, double& w, double& m) {
    if (i > lo && i + 1 < hi) {
      w = 1.0;
      m = 0.5;
    } else if (i <= lo && i + 1 < hi) {
      w = 1 - (lo - i);
      m = ((lo - i) + 1) / 2;
    } else if (i > lo && i + 1 >= hi) {
      w = hi - i;
      m = w / 2;
    } else {
      w = hi - lo;
      m = ((hi - i) + (lo - i)) / 2;
    }
  };
  std::vector<double> out;
  out.reserve(static_cast<size_t>(W2) * H2 * 3);
  for (int32_t y = 0; y < H2; ++y) {
    for (int32_t x = 0; x < W2; ++x) {
      const double winL = x * xRatio - 0.5, winR = (x + 1) * xRatio - 0.500001;
      const double winT = y * yRatio - 0.5, winB = (y + 1) * yRatio - 0.500001;
      double acc[3] = {0, 0, 0};
      for (int64_t iy = static_cast<int64_t>(std::floor(winT)); iy <= std::floor(winB); ++iy) {
        const TTriple* rowA = src.ScanLine(static_cast<int32_t>(iy < 0 ? 0 : iy));
        const TTriple* rowB = src.ScanLine(static_cast<int32_t>(iy + 1 > H - 1 ? H - 1 : iy + 1));
        double covY, midY;
        coverage(iy, winT, winB, covY, midY);
        for (int64_t ix = static_cast<int64_t>(std::floor(winL)); ix <= std::floor(winR); ++ix) {
          const int64_t a = ix < 0 ? 0 : ix, b = ix + 1 > W - 1 ? W - 1 : ix + 1;
          const TTriple P00 = rowA[a], P01 = rowB[a], P10 = rowA[b], P11 = rowB[b];
          double covX, midX;
          coverage(ix, winL, winR, covX, midX);
          auto add = [&](int c, double p00, double p10, double p01, double p11) {
            const double k0 = p00, kx = p10 - p00, ky = p01 - p00, kxy = p11 + p00 - p10 - p01;
            acc[c] += (covX * covY) * (kx * midX + kxy * midX * midY + ky * midY + k0);
          };
          add(0, P00.B, P10.B, P01.B, P11.B);
          add(1, P00.G, P10.G, P01.G, P11.G);
          add(2, P00.R, P10.R, P01.R, P11.R);
        }
      }
      for (double a : acc) out.push_back(a / areaRatio);
    }
  }
  return out;
}

std::vector<uint8_t> Rounded(const std::vector<double>& values) {
  std::vector<uint8_t> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(static_cast<uint8_t>(Round(v)));
  return out;
}

std::vector<uint8_t> GreyOf(const TBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TTriple p = b.Pixel(x, y);
      EXPECT_TRUE(p.B == p.G && p.G == p.R) << x << "," << y;
      out.push_back(p.B);
    }
  return out;
}

// 2 x 2, each channel 255 in one pixel: blue bottom right, green top right,
// red top left.
TBitmap LitCorners() {
  return MakeBitmap(2, 2, [](int32_t x, int32_t y) {
    auto lit = [&](int32_t px, int32_t py) {
      return static_cast<uint8_t>(x == px && y == py ? 255 : 0);
    };
    return TTriple{lit(1, 1), lit(1, 0), lit(0, 0)};
  });
}

TEST(AreaResample, WorkedExamples) {
  struct Case {
    const char* what;
    int32_t w, h;
    std::vector<uint8_t> source;
    int32_t w2, h2;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"2x1 black and white to 1x1 gives 127, not 128", 2, 1, {0, 255}, 1, 1, {127}},
      {"2x1 to 4x1 interpolates", 2, 1, {0, 255}, 4, 1, {0, 64, 191, 255}},
      {"same size is a 1/8 3/4 1/8 filter", 3, 1, {0, 255, 0}, 3, 1, {32, 191, 32}},
      {"same size, white centre",
       3,
       3,
       {0, 0, 0, 0, 255, 0, 0, 0, 0},
       3,
       3,
       {4, 24, 4, 24, 143, 24, 4, 24, 4}},
      {"a flat picture stays flat when reduced",
       4,
       4,
       std::vector<uint8_t>(16, 200),
       2,
       2,
       {200, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap src = GreyBitmap(c.w, c.h, c.source);
    EXPECT_EQ(GreyOf(AreaResample(src, c.w2, c.h2)), c.expected);
    EXPECT_EQ(Rounded(DirectValues(src, c.w2, c.h2)), Bytes(GreyBitmap(c.w2, c.h2, c.expected)));
  }
}

TEST(AreaResample, DirectFormulaGivesTheWorkedValuesBeforeRounding) {
  // The reference itself, against the values worked out by hand.
  const TBitmap two = GreyBitmap(2, 1, {0, 255});
  EXPECT_NEAR(DirectValues(two, 1, 1)[0], 127.499745, 1e-9);
  const std::vector<double> four = DirectValues(two, 4, 1);
  const double expected[] = {0, 63.7497, 191.2493, 254.9992};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(four[3 * x], expected[x], 1e-4) << x;
  // Each channel lit in one pixel: the trim of the window costs the pixels
  // on the right and at the bottom a millionth of their weight.
  const std::vector<double> corners = DirectValues(LitCorners(), 1, 1);
  EXPECT_NEAR(corners[0], 63.7498725, 1e-7);   // blue, bottom right
  EXPECT_NEAR(corners[1], 63.74993625, 1e-7);  // green, top right
  EXPECT_NEAR(corners[2], 63.75, 1e-7);        // red, top left
  const TBitmap one = SolidBitmap(1, 1, TTriple{10, 20, 30});
  const std::vector<double> spread = DirectValues(one, 2, 2);
  EXPECT_NEAR(spread[0], 9.99996, 1e-5);
  EXPECT_NEAR(spread[1], 19.99992, 1e-5);
  EXPECT_NEAR(spread[2], 29.99988, 1e-5);
}

TEST(AreaResample, ChannelsKeepTheirPlaces) {
  EXPECT_EQ(AreaResample(LitCorners(), 1, 1).Pixel(0, 0), (TTriple{64, 64, 64}));

  const TBitmap one = SolidBitmap(1, 1, TTriple{10, 20, 30});
  const TBitmap spread = AreaResample(one, 2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(spread.Pixel(x, y), (TTriple{10, 20, 30}));
}

TEST(AreaResample, ExtremeMagnificationLosesTheTrimmedWindow) {
  // 1000 times on both axes: every window is 0.000001 short of 1/1000 of a
  // pixel on each axis, and 255 comes out as 254.
  const TBitmap big = AreaResample(SolidBitmap(1, 1, TTriple{255, 255, 255}), 1000, 1000);
  for (int32_t y : {0, 499, 999})
    for (int32_t x : {0, 500, 999}) EXPECT_EQ(big.Pixel(x, y), (TTriple{254, 254, 254}));
}

TEST(AreaResample, LeavesTheSourceAlone) {
  const TBitmap src = PatternBitmap(40, 30);
  // A second holder of the same pixels: the resampler must not write through it.
  const TBitmap copy = src;  // NOLINT(performance-unnecessary-copy-initialization)
  const std::vector<uint8_t> before = Bytes(src);
  const TBitmap out = AreaResample(src, 17, 55);
  EXPECT_EQ(out.Width(), 17);
  EXPECT_EQ(out.Height(), 55);
  EXPECT_EQ(Bytes(src), before);
  EXPECT_TRUE(src.SharesPixelsWith(copy));
  EXPECT_FALSE(out.SharesPixelsWith(src));
}

TEST(AreaResample, RefusesWhatItCannotMake) {
  const TBitmap src = PatternBitmap(8, 6);
  struct Case {
    const char* what;
    TBitmap source;
    int32_t w2, h2;
    std::string message;
  };
  const std::string zero = "0 による浮動小数点数除算";
  const Case cases[] = {
      {"empty source", TBitmap(), 4, 4, "アサートの失敗"},
      {"source without rows", TBitmap(5, 0), 4, 4, "アサートの失敗"},
      {"zero width", src, 0, 4, zero},
      {"zero height", src, 4, 0, zero},
      {"zero before negative", src, 0, -4, zero},
      {"negative width", src, -4, 4, "画像の大きさが正しくありません（-4 × 4）"},
      {"negative height", src, 4, -1, "画像の大きさが正しくありません（4 × -1）"},
      {"too many pixels", src, 2000000000, 2000000000, ""},
      {"too many pixels in one row", src, 178956971, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      AreaResample(c.source, c.w2, c.h2);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      if (c.message.empty()) {
        EXPECT_NE(dynamic_cast<const EInvalidGraphic*>(&e), nullptr) << e.Message();
        EXPECT_NE(e.Message().find("大きすぎます"), std::string::npos) << e.Message();
      } else {
        EXPECT_EQ(e.Message(), c.message);
      }
    }
  }
  EXPECT_THROW(AreaResample(TBitmap(), 4, 4), EAssertionFailed);
  EXPECT_THROW(AreaResample(src, 0, 4), EZeroDivide);
}

// Pictures of several kinds: random bytes hit every rounding case; sparse
// ones and few levels make exact halves, where the order of the arithmetic
// decides.
TBitmap RandomPicture(std::mt19937& rng, int32_t w, int32_t h, int kind) {
  std::uniform_int_distribution<int> byte(0, 255), percent(0, 99), level(0, 4);
  return MakeBitmap(w, h, [&](int32_t, int32_t) {
    auto value = [&]() -> uint8_t {
      switch (kind) {
        case 0:
          return static_cast<uint8_t>(byte(rng));
        case 1:
          return percent(rng) < 10 ? static_cast<uint8_t>(byte(rng)) : 0;
        case 2:
          return percent(rng) < 50 ? 255 : 0;
        default:
          return static_cast<uint8_t>(level(rng) * 12);
      }
    };
    uint8_t b = value(), g = value(), r = value();
    return TTriple{b, g, r};
  });
}

void ExpectSameAsDirect(const TBitmap& src, int32_t w2, int32_t h2) {
  SCOPED_TRACE(std::to_string(src.Width()) + "x" + std::to_string(src.Height()) + " -> " +
               std::to_string(w2) + "x" + std::to_string(h2));
  const std::vector<uint8_t> expected = Rounded(DirectValues(src, w2, h2));
  for (const simd::Kernels* k : simd::Supported()) {
    SCOPED_TRACE(k->name);
    const std::vector<uint8_t> got = Bytes(AreaResample(src, w2, h2, *k));
    ASSERT_EQ(got.size(), expected.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != expected[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at byte " << first << ": " << int(got[first]) << " instead of "
                          << int(expected[first]);
  }
}

TEST(AreaResample, EqualsTheDirectFormulaOnRandomPictures) {
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int32_t> side(1, 48);
  for (int round = 0; round < 400; ++round) {
    const int32_t w = side(rng), h = side(rng);
    const TBitmap src = RandomPicture(rng, w, h, round % 4);
    // Enlargements, reductions, same size and mixtures of the two.
    std::uniform_int_distribution<int32_t> target_w(1, 3 * w), target_h(1, 3 * h);
    ExpectSameAsDirect(src, target_w(rng), target_h(rng));
    if (round % 8 == 0) ExpectSameAsDirect(src, w, h);
  }
}

// Every kind of picture at the scales users type, and at exact halves and
// doubles, which have kernels of their own (sizes wide enough for whole
// vectors of every set and their tails).
TEST(AreaResample, EqualsTheDirectFormulaAtCommonScalesHalvesAndDoubles) {
  struct Case {
    int32_t w, h, w2, h2;
  };
  std::vector<Case> cases = {
      {120, 80, 30, 20},
      {120, 80, 90, 60},
      {80, 54, 120, 80},
      {64, 64, 64, 64},
      {99, 67, 33, 67},
      {33, 67, 99, 134},
      {150, 7, 11, 19},
      {1, 1, 40, 33},
      {1, 40, 3, 7},
      {200, 1, 7, 1},
      {37, 41, 36, 40},
      {37, 41, 38, 42},
      {300, 200, 1, 1},
      {300, 200, 2, 200},
      {17, 13, 170, 130},
      {40, 27, 80, 54},
      // Wider than one strip of horizontal weights.
      {12000, 2, 20000, 3},
  };
  const std::pair<int32_t, int32_t> halves[] = {{1, 1},  {2, 1},   {1, 3},    {17, 9},
                                                {64, 5}, {129, 4}, {150, 23}, {301, 7}};
  for (auto [w2, h2] : halves) cases.push_back({2 * w2, 2 * h2, w2, h2});
  const std::pair<int32_t, int32_t> doubled[] = {{1, 1}, {2, 1},  {1, 3},  {3, 2},  {4, 5},
                                                 {9, 4}, {17, 9}, {33, 3}, {64, 5}, {150, 23}};
  for (auto [w, h] : doubled) cases.push_back({w, h, 2 * w, 2 * h});
  std::mt19937 rng(7);
  for (const Case& c : cases)
    for (int kind = 0; kind < 4; ++kind)
      ExpectSameAsDirect(RandomPicture(rng, c.w, c.h, kind), c.w2, c.h2);
}

// The halving's vector kernels against its plain loops on rows too wide for
// the direct formula: every width from a few vectors to several stretches,
// odd and even, so that each kind of step, the edges and the unaligned start
// and end of every target row are met, with the ties that sparse and
// few-level pictures make.
TEST(AreaResample, HalvingKernelsEqualThePlainLoopsOnWideRows) {
  std::mt19937 rng(11);
  const int32_t widths[] = {5,   11,  21,  22,  23,  31,  42,   63,  127,
                            128, 129, 130, 255, 257, 383, 1001, 3001};
  for (int32_t w2 : widths) {
    for (int kind = 0; kind < 4; ++kind) {
      const TBitmap src = RandomPicture(rng, 2 * w2, 14, kind);
      const std::vector<uint8_t> expected = Bytes(AreaResample(src, w2, 7, simd::Baseline()));
      for (const simd::Kernels* k : simd::Supported()) {
        SCOPED_TRACE(std::string(k->name) + " " + std::to_string(w2) + " kind " +
                     std::to_string(kind));
        EXPECT_EQ(Bytes(AreaResample(src, w2, 7, *k)), expected);
      }
    }
  }
}

TEST(AreaResample, HalvingRoundsAnExactHalfAsTheFormulaDoes) {
  // In target pixel (0, 0) of a 4 x 4 picture, pixel (0, 0) weighs 1/4 and
  // pixel (2, 2) 1/256 less what the trim takes. A corner of 6 gives 1.5
  // exactly, which rounds to the even 2; a corner of 5 with 64 at (2, 2)
  // gives just below 1.5.
  auto picture = [](uint8_t corner, uint8_t trimmed) {
    return GreyBitmap(4, 4, {corner, 0, 0, 0, 0, 0, 0, 0, 0, 0, trimmed, 0, 0, 0, 0, 0});
  };
  ASSERT_EQ(DirectValues(picture(6, 0), 2, 2)[0], 1.5);
  EXPECT_EQ(GreyOf(AreaResample(picture(6, 0), 2, 2))[0], 2);
  EXPECT_LT(DirectValues(picture(5, 64), 2, 2)[0], 1.5);
  EXPECT_EQ(GreyOf(AreaResample(picture(5, 64), 2, 2))[0], 1);
  EXPECT_EQ(GreyOf(AreaResample(picture(2, 0), 2, 2))[0], 0);
  for (uint8_t corner : {2, 5, 6, 10, 250})
    for (uint8_t trimmed : {0, 64}) ExpectSameAsDirect(picture(corner, trimmed), 2, 2);
}

TEST(AreaResample, DoublingRoundsAHalfAsTheFormulaDoes) {
  // Target pixel (2, 2) of a 2 x 2 picture doubled weighs source pixel
  // (0, 0) by 1/16, (1, 0) and (0, 1) by 3/16 and (1, 1) by 9/16, less what
  // the trim takes: much from all but (0, 0), which loses almost nothing.
  auto picture = [](uint8_t corner, uint8_t right) {
    return GreyBitmap(2, 2, {corner, right, 0, 0});
  };
  const size_t at = 4 * 2 + 2;
  EXPECT_LT(DirectValues(picture(21, 1), 4, 4)[3 * at], 1.5);  // 24/16 less the trim
  EXPECT_EQ(GreyOf(AreaResample(picture(21, 1), 4, 4))[at], 1);
  EXPECT_LT(DirectValues(picture(24, 0), 4, 4)[3 * at], 1.5);  // (0, 0) alone
  EXPECT_EQ(GreyOf(AreaResample(picture(24, 0), 4, 4))[at], 1);
  for (uint8_t corner : {8, 21, 24, 40, 200})
    for (uint8_t right : {0, 1}) ExpectSameAsDirect(picture(corner, right), 4, 4);
}

TEST(AreaResample, AMeanExactlyOnAHalfRoundsAsTheFormulaRoundsIt) {
  // 175 weighed by 9/128 across and 2/9 down, over an area ratio of 35/96, is
  // 7.5 exactly; the formula's own arithmetic lands on 7.5 and rounds to 8.
  const TBitmap src = MakeBitmap(63, 10, [](int32_t x, int32_t y) {
    return TTriple{0, static_cast<uint8_t>(x == 54 && y == 0 ? 175 : 0), 0};
  });
  ASSERT_EQ(DirectValues(src, 144, 12)[3 * (144 + 126) + 1], 7.5);
  EXPECT_EQ(AreaResample(src, 144, 12).Pixel(126, 1).G, 8);
  ExpectSameAsDirect(src, 144, 12);
}

TEST(AreaResample, MagnificationBeyondTheTrimStillFollowsTheFormula) {
  // Windows narrower than 0.000001: the trim makes the coverage negative, and
  // the low 8 bits of whatever comes out are stored.
  std::mt19937 rng(3);
  ExpectSameAsDirect(RandomPicture(rng, 1, 1, 0), 1000001, 1);
  ExpectSameAsDirect(RandomPicture(rng, 1, 1, 0), 1, 1000001);
}

}  // namespace
}  // namespace lumikado::testing
