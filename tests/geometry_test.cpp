// The arithmetic behind the view's placement, the crop frame and the linked
// size fields, checked directly on worked values.
#include "rules/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/exceptions.h"
#include "rules/linked_size.h"
#include "rules/placement.h"
#include "tests/support/printers.h"

namespace lumikado {

namespace {

// The picture area of a 577 x 463 client area.
constexpr TRect kArea{0, 90, 577, 463};

TEST(ViewPlacement, FittedSizeScalesHeightFirstThenWidth) {
  struct Case {
    Extent picture, area, want;
  };
  // The height is fitted first, with the width scaled and truncated. For 3000 x 2000 in 577 x 373,
  // 3000 * 373 / 2000 = 559.5 gives 559. If that width is still too wide, the width is fitted
  // instead. For 2000 x 500, 500 * 577 / 2000 = 144.25 gives 144.
  const Case cases[] = {
      {{400, 300}, {577, 373}, {400, 300}},    // fits: its own size
      {{3000, 2000}, {577, 373}, {559, 373}},  // height decides
      {{2000, 500}, {577, 373}, {577, 144}},   // width decides
      {{500, 2000}, {577, 373}, {93, 373}},
      {{600, 100}, {577, 373}, {577, 96}},
      {{578, 373}, {577, 373}, {577, 372}},  // one pixel too wide
      {{577, 374}, {577, 373}, {575, 373}},  // one pixel too tall
      {{2000, 300}, {577, 373}, {577, 86}},
      {{0, 0}, {577, 373}, {0, 0}},
      {{2805, 560}, {561, 373}, {561, 112}},
      {{1000, 500}, {561, 20}, {40, 20}},  // the smallest window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture << " in " << c.area);
    EXPECT_EQ(view::FittedSize(c.picture, c.area), c.want);
  }
}

TEST(ViewPlacement, ActualSizeIsCentredWithTheOddPixelRightAndBelow) {
  struct Case {
    Extent view;
    TPoint want;
  };
  // The area is 577 x 373 from y = 90. For a 300 x 200 view, x = (577 - 300) / 2 = 138 and y = 90
  // + 173 / 2 = 176, so the odd pixel goes right and below.
  const Case cases[] = {
      {{2000, 1500}, {-711, -473}},  // 90 + (-1127 div 2), truncated toward zero
      {{300, 200}, {138, 176}},     {{1000, 300}, {-211, 126}},
      {{578, 374}, {0, 90}},        {{577, 373}, {0, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    EXPECT_EQ(view::CentredPlace(c.view, kArea), c.want);
  }
}

TEST(ViewPlacement, PanningKeepsALargerViewOverTheAreaAndASmallerOneOnItsFarEdge) {
  struct Case {
    const char* what;
    Extent view;
    TPoint from, want;
  };
  // Along each axis, a view larger than the area is clamped so that it covers the area. For 2000 x
  // 1500, x stays in -1423..0 and y in -1037..90. A smaller view goes to the far edge: 300 x 200
  // lands at 577 - 300 = 277 and 463 - 200 = 263.
  const Case cases[] = {
      {"inside the bounds", {2000, 1500}, {-711, -473}, {-711, -473}},
      {"past the top-left", {2000, 1500}, {10, 100}, {0, 90}},
      {"past the bottom-right", {2000, 1500}, {-5000, -5000}, {-1423, -1037}},
      {"wider only: goes to the bottom edge", {1000, 300}, {-211, 126}, {-211, 163}},
      {"smaller: goes to the bottom-right", {300, 200}, {138, 176}, {277, 263}},
      {"one pixel larger", {578, 374}, {-5, 95}, {-1, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(view::ClampPan(c.from, c.view, kArea), c.want);
  }
}

TEST(ViewPlacement, AfterTheAreaChangesAPannedViewMovesNoFurtherThanNeeded) {
  struct Case {
    const char* what;
    Extent view;
    TPoint from;
    TRect area;
    TPoint want;
  };
  // The rule is applied per axis. A view still larger than the area stays where it is unless it
  // would uncover a far edge; in the 1200 x 900 area, x = 1200 - 2000 = -800. A smaller view keeps
  // its place while it lies inside and otherwise moves to the nearest edge; in the "fits across,
  // not down" case, y drops from 176 to 90 because the view is taller than 250 - 90 = 160.
  const Case cases[] = {
      {"larger both ways, area grows: kept",
       {2000, 1500},
       {-711, -473},
       {0, 90, 1200, 900},
       {-711, -473}},
      {"larger both ways, area shrinks: kept",
       {2000, 1500},
       {-711, -473},
       {0, 90, 561, 110},
       {-711, -473}},
      {"area grows past the far edges",
       {2000, 1500},
       {-1423, -1037},
       {0, 90, 1200, 900},
       {-800, -600}},
      {"the area now holds it: brought inside",
       {2000, 1500},
       {-711, -473},
       {0, 90, 2500, 2000},
       {0, 90}},
      {"smaller and still inside: kept", {300, 200}, {138, 176}, {0, 90, 1200, 900}, {138, 176}},
      {"fits across, not down", {300, 200}, {138, 176}, {0, 90, 561, 250}, {138, 90}},
      {"on the far edge, area shrinks", {300, 200}, {500, 400}, {0, 90, 561, 400}, {261, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(view::KeepPanned(c.from, c.view, c.area), c.want);
  }
}

TEST(CropGeometry, PresetsCentreTheirFrameOnTheView) {
  struct Case {
    int item;
    Extent view;
    trim::Frame frame;
    trim::Ratio ratio;
  };
  // The items give the ratios 3:2, 2:3, 4:3, 3:4, 6:5, 5:6 and 1:1. Each frame is centred on the
  // view; item 0 on 600 x 400 spans 100..500 across and 67..333 down, about (300, 200). An empty
  // view gives an empty frame.
  const Case cases[] = {
      {0, {600, 400}, {100, 67, 500, 333}, {3, 2}},
      {1, {600, 400}, {211, 66, 389, 333}, {2, 3}},
      {2, {600, 400}, {100, 50, 500, 350}, {4, 3}},
      {3, {600, 400}, {200, 66, 400, 333}, {3, 4}},
      {4, {600, 400}, {150, 75, 450, 325}, {6, 5}},
      {5, {600, 400}, {217, 100, 383, 300}, {5, 6}},
      {6, {600, 400}, {200, 100, 400, 300}, {1, 1}},
      {0, {561, 112}, {93, -68, 467, 180}, {3, 2}},  // reaches beyond a wide view
      {6, {0, 0}, {0, 0, 0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item << " on " << c.view);
    const trim::Preset p = trim::PresetFrame(c.item, c.view);
    EXPECT_EQ(p.frame, c.frame);
    EXPECT_EQ(p.ratio, c.ratio);
  }
}

// Where the usual frame would reach past the view, the preset's frame is
// scaled down about its centre to the largest of its ratio on the view.
TEST(CropGeometry, APresetsFrameIsScaledDownUntilItLiesOnTheView) {
  struct Case {
    const char* what;
    int item;
    Extent view, full;
    trim::Frame frame;
  };
  const Case cases[] = {
      {"fits: the usual frame", 0, {600, 400}, {1800, 1200}, {100, 67, 500, 333}},
      {"fits: the square", 6, {577, 259}, {4000, 1800}, {223, 64, 353, 194}},
      {"wide, landscape preset", 0, {577, 192}, {4800, 1600}, {144, 0, 432, 192}},
      {"wide, cut to the view's height", 0, {561, 112}, {2805, 560}, {196, 0, 364, 112}},
      {"tall, portrait preset", 3, {167, 373}, {1800, 4000}, {0, 75, 167, 298}},
      {"tall, cut to the view's width", 1, {93, 373}, {1000, 4000}, {0, 116, 93, 256}},
      // On the view, but its crop (42 x 35) would pass the picture's height.
      {"the crop decides", 4, {83, 34}, {83, 34}, {21, 1, 61, 34}},
      {"a view one pixel wide", 0, {1, 373}, {1, 2000}, {0, 186, 0, 186}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scale from view to picture is the full width over the view width, for example 1800 / 600
    // = 3.
    const double scale = static_cast<double>(c.full.width) / c.view.width;
    const trim::Preset p = trim::FittedPresetFrame(c.item, c.view, c.full, scale);
    EXPECT_EQ(p.frame, c.frame);
    EXPECT_EQ(p.ratio, trim::PresetFrame(c.item, c.view).ratio);
  }
}

// Over pictures of every shape, fitted into a large and a small window:
// each preset's frame lies on the view, keeps its ratio to the pixel, and
// its crop, as the label names it and the trim cuts it, fits the picture.
TEST(CropGeometry, EveryPresetsFrameAndCropFitViewAndPicture) {
  for (const Extent area : {Extent{577, 373}, Extent{561, 20}}) {
    // Sides grow as w * 3 / 2 + 1 (1, 2, 4, 7, 11, 17, ...) up to 6000. Together with the smallest
    // 561 x 20 window, this reaches very thin views.
    for (int32_t w = 1; w <= 6000; w = w * 3 / 2 + 1) {
      for (int32_t h = 1; h <= 6000; h = h * 3 / 2 + 1) {
        const Extent full{w, h};
        const Extent view = view::FittedSize(full, area);
        const double scale = static_cast<double>(w) / view.width;
        for (int item = 0; item < trim::kPresetCount; ++item) {
          SCOPED_TRACE(::testing::Message() << "item " << item << " on " << full << " in " << area);
          const trim::Preset p = trim::FittedPresetFrame(item, view, full, scale);
          const trim::Frame& f = p.frame;
          ASSERT_TRUE(0 <= f.x1 && f.x1 <= f.x2 && f.x2 <= view.width) << f;
          ASSERT_TRUE(0 <= f.y1 && f.y1 <= f.y2 && f.y2 <= view.height) << f;
          // The side that follows the ratio is within two pixels of it (the
          // usual frames halve it with integer division).
          const int64_t across = int64_t{f.x2 - f.x1} * p.ratio.hy;
          // Cross-multiplying checks that width:height matches wx:hy without dividing. The int64_t
          // operands keep the products from overflowing.
          const int64_t down = int64_t{f.y2 - f.y1} * p.ratio.wx;
          ASSERT_LT(std::abs(across - down), 2 * std::max(p.ratio.wx, p.ratio.hy)) << f;
          const std::optional<Extent> crop = trim::CropSize(f.x2 - f.x1, scale, p.ratio);
          ASSERT_TRUE(crop && crop->width <= w && crop->height <= h) << f;
        }
      }
    }
  }
}

TEST(CropGeometry, APressGrabsTheLastZoneItHits) {
  const trim::Frame frame{100, 67, 500, 333};
  struct Case {
    const char* what;
    trim::Frame frame;
    TPoint at;
    std::optional<trim::Grab> want;
  };
  // Corner zones reach three pixels around each corner: (103, 70) still grabs the corner, while
  // (104, 71) moves the frame. A move stores the offset from the top-left, (150 - 100, 97 - 67) =
  // (50, 30); a corner grab stores the press point. In an empty frame every zone sits at the
  // origin, and the last one checked, bottom-left, wins.
  const Case cases[] = {
      {"a corner", frame, {100, 67}, trim::Grab{trim::kTopLeft, {100, 67}}},
      {"a corner zone inside the frame", frame, {103, 70}, trim::Grab{trim::kTopLeft, {103, 70}}},
      {"inside: the offset from the corner", frame, {150, 97}, trim::Grab{trim::kMove, {50, 30}}},
      {"four pixels off a corner, inside", frame, {104, 71}, trim::Grab{trim::kMove, {4, 4}}},
      {"four pixels off a corner, outside", frame, {96, 63}, std::nullopt},
      {"on a line", frame, {100, 200}, std::nullopt},
      {"top-right", frame, {502, 65}, trim::Grab{trim::kTopRight, {502, 65}}},
      {"bottom-right", frame, {502, 335}, trim::Grab{trim::kBottomRight, {502, 335}}},
      {"bottom-left", frame, {98, 330}, trim::Grab{trim::kBottomLeft, {98, 330}}},
      {"no frame: every zone, the last wins", {}, {1, -1}, trim::Grab{trim::kBottomLeft, {1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<trim::Grab> got = trim::GrabAt(c.frame, c.at);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->mode, c.want->mode);
    EXPECT_EQ(got->anchor, c.want->anchor);
  }
}

TEST(CropGeometry, ACornerStepKeepsTheRatioAndTheOppositeCorner) {
  const trim::Frame frame{100, 67, 500, 333};
  const trim::Ratio r32{3, 2};
  struct Case {
    const char* what;
    trim::Frame from;
    trim::DragMode corner;
    TPoint anchor, to;
    trim::Ratio ratio;
    trim::Frame want;
  };
  // In the tie case, with dx = 2 and dy = 3, A = 2 x 3 equals B = 3 x 2. So y2 := 336, and x2 :=
  // 100 + R(269 * 3 / 2 = 403.5, to even) = 504.
  const Case cases[] = {
      // A = 30 x 3 > B = 3 x 2: x1 := 130, y1 := 333 - R(740 / 3 = 246.67).
      {"top-left, across", frame, trim::kTopLeft, {100, 67}, {130, 70}, r32, {130, 86, 500, 333}},
      // A = 30 < B = 106: y1 := 120, x1 := 500 - R(639 / 2 = 319.5, to even).
      {"top-left, down",
       {130, 86, 500, 333},
       trim::kTopLeft,
       {100, 67},
       {110, 120},
       r32,
       {180, 120, 500, 333}},
      {"top-right", frame, trim::kTopRight, {500, 67}, {560, 70}, r32, {100, 26, 560, 333}},
      // y2 := 400, x2 := 100 + R(999 / 2 = 499.5, to even).
      {"bottom-right", frame, trim::kBottomRight, {500, 333}, {505, 400}, r32, {100, 67, 600, 400}},
      {"bottom-left", frame, trim::kBottomLeft, {100, 333}, {40, 340}, r32, {40, 67, 500, 374}},
      {"a tie goes to the vertical",
       frame,
       trim::kBottomRight,
       {500, 333},
       {502, 336},
       r32,
       {100, 67, 504, 336}},
      {"past the opposite corner",
       frame,
       trim::kBottomRight,
       {500, 333},
       {0, 200},
       r32,
       {100, 67, 0, 0}},
      {"no ratio yet: nothing moves", frame, trim::kBottomLeft, {100, 333}, {40, 340}, {}, frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trim::CornerStep(c.from, c.corner, c.anchor, c.to, c.ratio), c.want);
  }
}

TEST(CropGeometry, MoveAndPushBackKeepTheFramesSize) {
  // The move places the grabbed offset (50, 30) under the point (20, 10), so x1 = 20 - 50 = -30
  // and y1 = 10 - 30 = -20. The 400 x 266 size is kept.
  EXPECT_EQ(trim::MoveStep({100, 67, 500, 333}, {50, 30}, {20, 10}),
            (trim::Frame{-30, -20, 370, 246}));
  struct Case {
    const char* what;
    trim::Frame from;
    std::optional<trim::Frame> want;
  };
  // PushBack gives nullopt when the frame lies on the view. A frame larger than the view has its
  // right and bottom put on the view's edges, so its left and top stay outside: 750 wide gives
  // -150..600.
  const Case cases[] = {
      {"inside: nothing", trim::Frame{100, 67, 500, 333}, std::nullopt},
      {"touching the edges: nothing", trim::Frame{0, 0, 600, 400}, std::nullopt},
      {"past the top-left", trim::Frame{-30, -20, 370, 246}, trim::Frame{0, 0, 400, 266}},
      {"past the bottom-right", trim::Frame{450, 300, 650, 433}, trim::Frame{400, 267, 600, 400}},
      {"larger than the view: left and top stay out", trim::Frame{-50, 20, 700, 520},
       trim::Frame{-150, -100, 600, 400}},
      {"pushed both ways back to where it was", trim::Frame{-10, 0, 600, 100},
       trim::Frame{-10, 0, 600, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trim::PushBack(c.from, Extent{600, 400}), c.want);
  }
}

TEST(CropGeometry, CropSizeIsAWholeMultipleOfTheRatio) {
  struct Case {
    double scale;
    int32_t width;
    trim::Ratio ratio;
    std::optional<Extent> want;
  };
  // The width is scaled and rounded half to even (937.5 gives 938), then cut down to whole ratio
  // units. 938 / 3 = 312 units, so the result is 312 * 3 by 312 * 2 = 936 x 624.
  const Case cases[] = {
      {3.0, 400, {3, 2}, Extent{1200, 800}},
      {3.0, 178, {2, 3}, Extent{534, 801}},
      {2.5, 375, {3, 2}, Extent{936, 624}},  // 937.5 rounds to 938
      {2.5, 373, {3, 2}, Extent{930, 620}},  // 932.5 rounds to 932
      // The exact product lies just below 201.5 and just above 50.5; a
      // double product would round each the other way.
      {104.0 / 96, 186, {1, 1}, Extent{201, 201}},
      {101.0 / 100, 50, {1, 1}, Extent{51, 51}},
      {3.0, -100, {3, 2}, Extent{-300, -200}},  // an inverted frame
      {3.0, 400, {}, std::nullopt},             // no ratio chosen yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.scale);
    EXPECT_EQ(trim::CropSize(c.width, c.scale, c.ratio), c.want);
  }
}

TEST(CropGeometry, CropRectangleLiesInsideThePicture) {
  // A 1800 x 1200 picture in a 600 x 400 view unless said otherwise.
  struct Case {
    const char* what;
    TPoint corner;
    Extent size;
    Extent view;
    TRect want;
  };
  const Extent view{600, 400};
  // View coordinates are scaled by 1800 / 600 = 3. The corner (100, 67) becomes (300, 201), and
  // the crop adds 1200 x 800. A negative size lies before the corner. A crop over the right or
  // bottom edge is moved in: (603, 402) becomes (600, 400). A crop larger than the picture is cut
  // to it.
  const Case cases[] = {
      {"inside", {100, 67}, {1200, 800}, view, {300, 201, 1500, 1001}},
      {"inverted: before the corner", {500, 333}, {-1200, -800}, view, {300, 199, 1500, 999}},
      {"over the right and bottom: moved in",
       {201, 134},
       {1200, 800},
       view,
       {600, 400, 1800, 1200}},
      {"larger than the picture: cut to it", {-150, -100}, {2250, 1500}, view, {0, 0, 1800, 1200}},
      {"wider than the picture", {0, 0}, {5000, 300}, view, {0, 0, 1800, 300}},
      {"wholly to the right: empty", {700, 0}, {2000, 100}, view, {1800, 0, 1800, 0}},
      {"no crop size: empty", {0, 0}, {0, 0}, view, {0, 0, 0, 0}},
      {"a view without width", {10, 10}, {30, 20}, {0, 0}, {0, 0, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trim::CropRect(c.corner, c.size, c.view, Extent{1800, 1200}), c.want);
  }
}

TEST(LinkedSizeFields, TheOtherSideFollowsInProportionRoundedHalfToEven) {
  struct Case {
    int32_t n, this_side, other_side;
    int64_t want;
  };
  // The other side is n * other_side / this_side, rounded half to even. 1 * 480 / 640 = 0.75 gives
  // 1, and 6 * 480 / 640 = 4.5 gives 4. In the last case 100000 * 100000 wraps to 10^10 - 2 * 2^32
  // = 1410065408.
  const Case cases[] = {
      {320, 640, 480, 240}, {100, 640, 480, 75},
      {1, 640, 480, 1},  // 0.75
      {2, 640, 480, 2},  // 1.5 to even
      {6, 640, 480, 4},  // 4.5 to even
      {240, 480, 640, 320}, {0, 640, 480, 0},
      {-8, 640, 480, -6},   {100000, 1, 100000, 1410065408},  // the product wraps in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " on " << c.this_side << ":" << c.other_side);
    EXPECT_EQ(LinkedSide(c.n, c.this_side, c.other_side), c.want);
  }
  // A this_side of 0 leaves nothing to divide by, and the call throws EZeroDivide.
  EXPECT_THROW(LinkedSide(320, 0, 0), EZeroDivide);
}

}  // namespace
}  // namespace lumikado
