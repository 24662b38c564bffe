// Quarter turns: TurnQuarter against a plain transpose, and the two buttons
// of the adjust tab.
#include "imaging/rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "retouch/edit_work.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// A quarter turn made another way: the picture mirrored along its diagonal
// (rows become columns), then the rows reversed for a clockwise turn or their
// order reversed for an anticlockwise one.
TBitmap PlainTurn(const TBitmap& src, TQuarterTurn turn) {
  TBitmap transposed =
      MakeBitmap(src.Height(), src.Width(), [&](int32_t x, int32_t y) { return src.Pixel(y, x); });
  const int32_t w = transposed.Width(), h = transposed.Height();
  return MakeBitmap(w, h, [&](int32_t x, int32_t y) {
    return turn == TQuarterTurn::Clockwise ? transposed.Pixel(w - 1 - x, y)
                                           : transposed.Pixel(x, h - 1 - y);
  });
}

TEST(TurnQuarter, EqualsAPlainTransposeAtEverySize) {
  // Sizes around the tile's side, lines, and a window store (a trimmed cut
  // whose rows lie further apart than its width).
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1},   {1, 9},    {9, 1},   {63, 64}, {64, 65},
                                               {65, 63}, {129, 70}, {200, 3}, {3, 200}, {257, 131}};
  uint32_t seed = 1;
  std::vector<TBitmap> pictures;
  for (auto [w, h] : sizes) pictures.push_back(NoiseBitmap(w, h, seed++));
  TBitmap cut;
  cut.AssignRect(NoiseBitmap(300, 200, seed++), TRect{17, 5, 17 + 131, 5 + 190});
  ASSERT_FALSE(cut.OwnsPixelsAlone());
  pictures.push_back(cut);
  for (const TBitmap& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
    for (TQuarterTurn turn : {TQuarterTurn::Clockwise, TQuarterTurn::Anticlockwise}) {
      const TBitmap turned = TurnQuarter(picture, turn);
      ASSERT_EQ(turned.Width(), picture.Height());
      ASSERT_EQ(turned.Height(), picture.Width());
      EXPECT_EQ(Bytes(turned), Bytes(PlainTurn(picture, turn)));
    }
  }
  // Clockwise, the bottom-left corner goes to the top left.
  const TBitmap corners = GreyBitmap(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(Bytes(TurnQuarter(corners, TQuarterTurn::Clockwise)),
            Bytes(GreyBitmap(2, 2, {3, 1, 4, 2})));
  EXPECT_EQ(Bytes(TurnQuarter(corners, TQuarterTurn::Anticlockwise)),
            Bytes(GreyBitmap(2, 2, {2, 4, 1, 3})));
  EXPECT_TRUE(TurnQuarter(TBitmap(), TQuarterTurn::Clockwise).Empty());
}

TEST(TurnButtons, TurnThePictureAsShownAndBackExactly) {
  User user;
  const TBitmap picture = NoiseBitmap(120, 90, 11);
  user.PasteAndAdjust(picture);
  user.Slide("TrackBar1", 4);
  user.Slide("TrackBar2", -8);
  const TBitmap adjusted = *user.SlotBitmap("Image1");
  user.Click("SpeedButton18");  // 右に回転
  const TBitmap* view = user.SlotBitmap("Image1");
  EXPECT_EQ(Bytes(*view), Bytes(PlainTurn(adjusted, TQuarterTurn::Clockwise)));
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), Bytes(*view));
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 90, 210}));
  EXPECT_EQ(user.Position("TrackBar1"), 0);
  EXPECT_EQ(user.Position("TrackBar2"), 0);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　0");
  EXPECT_EQ(user.Caption("Label2"), "コントラスト　0");
  // The loaded copy keeps the picture as it came; no snapshot is taken.
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image2")), Bytes(picture));
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  user.Click("SpeedButton17");  // 左に回転
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(adjusted));
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image3")), Bytes(adjusted));
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 120, 180}));
  // The other way round, and four turns, give the same bytes back.
  user.Click("SpeedButton17");
  user.Click("SpeedButton18");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(adjusted));
  for (int i = 0; i < 4; ++i) user.Click("SpeedButton18");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), Bytes(adjusted));
  EXPECT_TRUE(user.Messages().empty());
}

TEST(TurnButtons, FitTheTurnedPictureAgainFromActualSize) {
  User user;
  user.PasteAndAdjust(PatternBitmap(800, 200));
  user.Click("SpeedButton14");  // 実寸表示
  ASSERT_EQ(user.Caption("SpeedButton14"), "ウインドウ枠に合わせる");
  user.Click("SpeedButton17");
  // 200 x 800 fitted into 577 x 373: 373 high, 200 * 373 / 800 = 93 wide.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 93, 463}));
  EXPECT_EQ(user.Caption("SpeedButton14"), "実寸表示");
  EXPECT_EQ(user.Geometry("Image3").Width(), 200);
  EXPECT_EQ(user.Geometry("Image3").Height(), 800);
}

TEST(TurnButtons, WithoutAPictureChangeNothing) {
  User user;
  user.PasteAndAdjust(PatternBitmap(30, 20));
  user.CtrlKey('x');
  user.Advance(200);
  for (const char* button : {"SpeedButton17", "SpeedButton18"}) {
    user.Click(button);
    for (const char* slot : {"Image1", "Image3"}) EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
  }
  EXPECT_TRUE(user.Messages().empty());
}

// A large turn runs in strips on every core.
TEST(TurnButtonsThreads, LargePicturesTurnAsLongWorkThatCanBeCancelled) {
  const LongEditBar bar(int64_t{4096} * 4096);
  User user;
  const std::vector<TLongWorkKind>& works = user.desktop().long_works;
  const auto edits = [&] { return std::count(works.begin(), works.end(), TLongWorkKind::Edit); };
  user.PasteAndAdjust(PatternBitmap(4096, 4095));
  user.Click("SpeedButton18");
  EXPECT_EQ(edits(), 0);

  user.PasteAndAdjust(PatternBitmap(4096, 4096));  // 16 megapixels
  user.Slide("TrackBar1", 4);
  const std::vector<uint8_t> adjusted = Bytes(*user.SlotBitmap("Image1"));
  const auto before = edits();
  user.CancelWorkAtPoll(1);
  user.Click("SpeedButton17");
  EXPECT_EQ(edits(), before + 1);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), adjusted);
  EXPECT_EQ(user.Position("TrackBar1"), 4);

  user.Click("SpeedButton17");
  EXPECT_EQ(edits(), before + 2);
  EXPECT_GE(user.desktop().last_work_polls, 2);  // more than once on the way
  user.Click("SpeedButton18");
  EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), adjusted);
  EXPECT_EQ(user.Position("TrackBar1"), 0);
}

}  // namespace
}  // namespace lumikado::testing
