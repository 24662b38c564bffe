// Bitmaps, canvas and conversions: the platform rules the handlers rely on.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/bitmap.h"
#include "platform/blocks.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/exif.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

TEST(Bitmap, CopiesSharePixelsUntilOneIsWritten) {
  TBitmap a = PatternBitmap(40, 30);
  TBitmap b = a;
  EXPECT_TRUE(b.SharesPixelsWith(a));
  b.ScanLine(3)[4] = kRed;
  EXPECT_FALSE(b.SharesPixelsWith(a));
  EXPECT_EQ(b.Pixel(4, 3), kRed);
  EXPECT_EQ(a.Pixel(4, 3), PatternBitmap(40, 30).Pixel(4, 3));
}

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWithTheBrushColour) {
  TBitmap b = SolidBitmap(4, 3, kRed);
  b.SetWidth(6);
  b.Canvas().Brush.Color = clYellow;
  b.SetHeight(5);
  ASSERT_EQ(b.Width(), 6);
  ASSERT_EQ(b.Height(), 5);
  EXPECT_EQ(b.Pixel(3, 2), kRed);
  EXPECT_EQ(b.Pixel(5, 0), kWhite);                  // added while the brush was white
  EXPECT_EQ(b.Pixel(0, 4), (TTriple{0, 255, 255}));  // yellow
  b.SetSize(2, 1);
  EXPECT_EQ(b.Pixel(1, 0), kRed);
  // A side of 0 keeps nothing and is no error; growing again fills.
  b.SetSize(0, 3);
  EXPECT_EQ(b.Height(), 3);
  b.SetWidth(2);
  EXPECT_EQ(b.Pixel(1, 2), (TTriple{0, 255, 255}));
}

TEST(Bitmap, ShrinkingKeepsTheTopLeftPixelsOwnedOrShared) {
  const TBitmap original = PatternBitmap(1100, 900);  // large enough to be mapped
  for (bool shared : {false, true}) {
    TBitmap b = PatternBitmap(1100, 900);
    TBitmap other = b;
    if (!shared) other = TBitmap();
    b.SetSize(700, 500);
    ASSERT_EQ(b.Width(), 700);
    for (auto [x, y] : {std::pair{0, 0}, {699, 0}, {0, 499}, {699, 499}, {350, 250}})
      EXPECT_EQ(b.Pixel(x, y), original.Pixel(x, y)) << shared << " " << x << "," << y;
    if (shared) {
      EXPECT_EQ(other.Pixel(1099, 899), original.Pixel(1099, 899));
    }
  }
}

// A filled store must read exactly like a bitmap whose pixels were all
// written with the colour, whatever is done to it; the same steps go to both.
TEST(Bitmap, FilledStoreReadsLikeAWrittenOneThroughEveryOperation) {
  for (const auto& [width, height] : {std::pair{37, 23}, {1100, 900}}) {  // from malloc and mapped
    const int32_t w = width, h = height;  // lambdas below capture them
    TBitmap lazy, plain = SolidBitmap(w, h, kWhite);
    lazy.AllocateFilled(w, h, clWhite);
    ASSERT_TRUE(lazy.Handle()->Lazy());
    auto same = [&](const char* step) {
      ASSERT_EQ(lazy.Width(), plain.Width()) << step;
      ASSERT_EQ(lazy.Height(), plain.Height()) << step;
      for (int32_t y = 0; y < plain.Height(); ++y)
        ASSERT_EQ(0, std::memcmp(std::as_const(lazy).ScanLine(y), std::as_const(plain).ScanLine(y),
                                 static_cast<size_t>(plain.Width()) * 3))
            << step << ", row " << y << " of " << w << " x " << h;
    };
    auto both = [&](const char* step, const std::function<void(TBitmap&)>& act) {
      act(lazy);
      act(plain);
      same(step);
    };
    same("fresh");
    both("frame", [](TBitmap& b) {
      b.Canvas().Pen.Color = clYellow;
      b.Canvas().Polyline({{3, 2}, {20, 2}, {20, 15}, {3, 15}, {3, 2}});
    });
    both("wide pen", [](TBitmap& b) {
      b.Canvas().Pen.Width = 2;
      b.Canvas().MoveTo(0, 22);
      b.Canvas().LineTo(1, 21);
      b.Canvas().Pen.Width = 1;
    });
    both("scan line", [](TBitmap& b) { b.ScanLine(5)[7] = kRed; });
    TBitmap copy = lazy;  // shares until written
    both("partial fill", [](TBitmap& b) {
      b.Canvas().Brush.Color = RGBColor(255, 0, 0);
      b.Canvas().FillRect(TRect{2, 4, 9, 8});
      b.Canvas().Brush.Color = clWhite;
    });
    EXPECT_FALSE(copy.SharesPixelsWith(lazy));
    EXPECT_EQ(copy.Pixel(2, 4), kWhite);
    both("white rows", [](TBitmap& b) { b.Canvas().FillRect(TRect{0, 3, b.Width(), 6}); });
    both("copy rect", [](TBitmap& b) {
      const TBitmap source = PatternBitmap(10, 10);
      b.Canvas().CopyRect(TRect{5, 5, 15, 15}, const_cast<TBitmap&>(source).Canvas(),
                          TRect{0, 0, 10, 10});
    });
    both("shrink", [](TBitmap& b) { b.SetSize(b.Width() - 5, b.Height() - 3); });
    both("grow white", [](TBitmap& b) { b.SetWidth(b.Width() + 9); });
    both("grow yellow", [](TBitmap& b) {
      b.Canvas().Brush.Color = clYellow;
      b.SetHeight(b.Height() + 4);
      b.SetWidth(b.Width() + 1);
      b.Canvas().Brush.Color = clWhite;
    });
    both("whole fill", [](TBitmap& b) { b.Canvas().FillRect(b.Canvas().ClipRect()); });
    both("all rows", [](TBitmap& b) { b.Rows()[1][1] = kRed; });
    EXPECT_FALSE(lazy.Handle()->Lazy());
  }
}

TEST(Bitmap, FilledStoreTakesMemoryOnlyWhereItIsDrawnOn) {
  TBitmap sheet;
  sheet.AllocateFilled(8000, 5000, clWhite);
  sheet.Canvas().Pen.Color = clYellow;
  sheet.Canvas().Polyline({{100, 60}, {500, 60}, {500, 330}, {100, 330}, {100, 60}});
  const size_t written = sheet.Handle()->WrittenBytes();
  EXPECT_GT(written, 0u);
  // The left part of each row the frame crosses, to the end of its page.
  EXPECT_LE(written, size_t{271} * 4096 * 2);
  EXPECT_EQ(sheet.Pixel(7999, 4999), kWhite);
  EXPECT_EQ(sheet.Pixel(300, 60), (TTriple{0, 255, 255}));
}

// A rectangle shown without a copy: whatever writes the window or its source
// afterwards, each keeps the pixels it had.
TEST(Bitmap, ARectangleSharesItsSourceUntilEitherIsWritten) {
  const TBitmap pattern = PatternBitmap(40, 30);
  const TRect r{7, 5, 31, 22};
  auto region = [&] {
    TBitmap cut;
    cut.AllocateUninitialized(r.Width(), r.Height());
    for (int32_t y = 0; y < r.Height(); ++y)
      for (int32_t x = 0; x < r.Width(); ++x)
        cut.SetPixel(x, y, pattern.Pixel(r.Left + x, r.Top + y));
    return cut;
  }();
  const std::vector<std::pair<const char*, std::function<void(TBitmap&)>>> writes = {
      {"scan line", [](TBitmap& b) { b.ScanLine(3)[4] = kRed; }},
      {"all rows", [](TBitmap& b) { b.Rows()[0][0] = kRed; }},
      {"shrink", [](TBitmap& b) { b.SetSize(b.Width() - 2, b.Height() - 3); }},
      {"grow", [](TBitmap& b) { b.SetWidth(b.Width() + 4); }},
      {"fill",
       [](TBitmap& b) {
         b.Canvas().FillRect(TRect{1, 1, 5, 5});
       }},
      {"filter's hand-over",
       [](TBitmap& b) {
         HBITMAP store = b.ReleaseHandle();
         TBitmap again;
         again.SetHandle(store);
         again.ScanLine(0)[0] = kRed;
         b = again;
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    TBitmap source = pattern;
    source.ScanLine(0);  // a store of its own, which the window alone shares
    TBitmap window;
    window.AssignRect(source, r);
    TBitmap inner;
    inner.AssignRect(window, TRect{2, 3, 10, 9});  // a window of a window
    EXPECT_EQ(Bytes(window), Bytes(region));
    EXPECT_FALSE(window.OwnsPixelsAlone());
    write(window);
    EXPECT_EQ(Bytes(source), Bytes(pattern));
    write(source);
    for (int32_t y = 3; y < 9; ++y)
      for (int32_t x = 2; x < 10; ++x) ASSERT_EQ(inner.Pixel(x - 2, y - 3), region.Pixel(x, y));
  }
  TBitmap white;  // a filled store is copied instead
  white.AllocateFilled(20, 20, clWhite);
  TBitmap cut;
  cut.AssignRect(white, TRect{2, 2, 8, 9});
  EXPECT_EQ(cut.Width(), 6);
  EXPECT_EQ(cut.Pixel(5, 6), kWhite);
}

TEST(Bitmap, ReleaseAndAttachHandOverTheStoreWithoutCopying) {
  TBitmap a = PatternBitmap(8, 8);
  HBITMAP store = a.ReleaseHandle();
  EXPECT_EQ(a.Width(), 0);
  const uint8_t* pixels = store->Data();
  TBitmap b;
  b.SetHandle(store);
  store.reset();
  EXPECT_EQ(b.Handle()->Data(), pixels);
  EXPECT_TRUE(b.OwnsPixelsAlone());
}

TEST(Bitmap, RefusesSizesItCannotHold) {
  TBitmap b;
  EXPECT_THROW(b.SetSize(-1, 10), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(65500, 65500), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_NO_THROW(CheckPictureSize(kMaxPixels, 1));
  EXPECT_THROW(CheckPictureSize(kMaxPixels + 1, 1), EInvalidGraphic);
}

TEST(Canvas, ClosedPolylinePaintsEveryOutlinePixelOnceAndClips) {
  TBitmap b = SolidBitmap(10, 8, kWhite);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clYellow;
  c.Polyline({{2, 1}, {6, 1}, {6, 5}, {2, 5}, {2, 1}});
  int painted = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      bool on_outline =
          (x >= 2 && x <= 6 && (y == 1 || y == 5)) || (y >= 1 && y <= 5 && (x == 2 || x == 6));
      EXPECT_EQ(b.Pixel(x, y) != kWhite, on_outline) << x << "," << y;
      painted += on_outline;
    }
  EXPECT_EQ(painted, 16);
  // A square mostly outside the bitmap paints only what falls inside; white
  // over the same outline restores the bitmap exactly.
  TBitmap before = b;
  c.Polyline({{-4, -4}, {-4, 4}, {4, 4}, {4, -4}, {-4, -4}});
  EXPECT_NE(b.Pixel(4, 0), kWhite);
  EXPECT_NE(b.Pixel(0, 4), kWhite);
  c.Pen.Color = clWhite;
  c.Polyline({{-4, -4}, {-4, 4}, {4, 4}, {4, -4}, {-4, -4}});
  c.Pen.Color = clYellow;
  c.Polyline({{2, 1}, {6, 1}, {6, 5}, {2, 5}, {2, 1}});  // the first outline crossed it
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.Pixel(x, y), before.Pixel(x, y));
  // A line far outside costs nothing and paints nothing.
  c.Polyline({{-2000000000, 3}, {2000000000, 3}});
  EXPECT_NE(b.Pixel(0, 3), kWhite);
}

TEST(Canvas, WidePenLineAndCopyRect) {
  TBitmap b = SolidBitmap(5, 5, TTriple{0, 0, 0});
  TCanvas& c = b.Canvas();
  c.Pen.Color = clWhite;
  c.Pen.Width = 2;
  c.MoveTo(0, 5);
  c.LineTo(1, 4);
  EXPECT_EQ(b.Pixel(0, 4), kWhite);  // the bottom-left pixel
  EXPECT_EQ(c.PenPos(), (TPoint{1, 4}));

  TBitmap src = PatternBitmap(6, 6);
  TBitmap dst = SolidBitmap(3, 3, kWhite);
  // Reaching outside the source copies only what is inside.
  dst.Canvas().CopyRect(TRect{0, 0, 3, 3}, src.Canvas(), TRect{4, 4, 7, 7});
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(4, 4));
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(5, 5));
  EXPECT_EQ(dst.Pixel(2, 2), kWhite);
}

TEST(Picture, EmptySlotGainsAGraphicWhenAskedForItsBitmapOrDrawnOn) {
  User user;
  TImage& view = *user.form().Image1;
  TImage& work = *user.form().Image3;
  EXPECT_FALSE(work.HoldsGraphic());
  EXPECT_EQ(work.Picture().Bitmap().Width(), 0);
  EXPECT_TRUE(work.HoldsGraphic());
  view.SetWidth(20);
  view.SetHeight(10);
  TCanvas& canvas = view.Canvas();
  ASSERT_TRUE(view.HoldsGraphic());
  EXPECT_EQ(view.Picture().Graphic()->Width(), 20);
  EXPECT_EQ(view.Picture().Graphic()->Pixel(19, 9), kWhite);
  (void)canvas;
}

TEST(Picture, AutoSizeSlotFollowsItsPicture) {
  User user;
  TImage& work = *user.form().Image3;
  TBitmap pic = PatternBitmap(30, 20);
  work.Picture().Assign(&pic);
  EXPECT_EQ(work.Width(), 30);
  EXPECT_EQ(work.Height(), 20);
  work.SetWidth(5);  // a request for another size yields the picture's
  EXPECT_EQ(work.Width(), 30);
  work.Picture().Graphic()->SetHeight(7);  // the bitmap itself changes size
  EXPECT_EQ(work.Height(), 7);
  work.Picture().Clear();  // emptying keeps the last size
  EXPECT_EQ(work.Width(), 30);
  EXPECT_EQ(work.Height(), 7);
  // Putting a copy into a slot does not tie it to the source.
  pic.SetPixel(0, 0, kRed);
  work.Picture().Assign(&pic);
  pic.SetPixel(0, 0, kWhite);
  EXPECT_EQ(work.Picture().Graphic()->Pixel(0, 0), kRed);
}

TEST(Controls, EventsAreRaisedOnlyByRealChanges) {
  User user;
  TForm1& f = user.form();
  int edits = 0, slides = 0, clicks = 0;
  f.Edit1->OnChange = [&](void*) { ++edits; };
  f.TrackBar1->OnChange = [&](void*) { ++slides; };
  f.RadioGroup1->OnClick = [&](void*) { ++clicks; };
  f.Edit1->SetText("300");
  f.Edit1->SetText("301");
  f.TrackBar1->SetPosition(0);
  f.TrackBar1->SetPosition(40);  // clamped to 16
  f.TrackBar1->SetPosition(16);
  f.RadioGroup1->SetItemIndex(2);  // from the program: no event
  user.PickItem("RadioGroup1", 2);
  user.PickItem("RadioGroup1", 3);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(slides, 1);
  EXPECT_EQ(f.TrackBar1->Position(), 16);
  EXPECT_EQ(clicks, 1);
}

TEST(Conversions, StrToIntAcceptsIntegersOnly) {
  struct Case {
    const char* text;
    int32_t value;
  };
  for (Case c :
       {Case{"640", 640}, Case{" -12 ", -12}, Case{"+7", 7}, Case{"$1F", 31}, Case{"0x10", 16},
        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}}) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
  for (const char* bad : {"", " ", "12a", "1.5", "2147483648", "-", "１２", "99999999999"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("''") + bad + "'' は整数ではありません");
    }
  }
}

// Each pixel of the picture carries a letter; the rows of the result spell
// out where each one went.
TEST(Orientation, EveryExifValueTurnsThePictureUpright) {
  // a b c
  // d e f
  const TBitmap stored = MakeBitmap(3, 2, [](int32_t x, int32_t y) {
    return TTriple{static_cast<uint8_t>('a' + x + 3 * y), 0, 0};
  });
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"abc", "def"}},      // as stored
      {2, {"cba", "fed"}},      // mirrored left to right
      {3, {"fed", "cba"}},      // upside down
      {4, {"def", "abc"}},      // mirrored top to bottom
      {5, {"ad", "be", "cf"}},  // mirrored along the main diagonal
      {6, {"da", "eb", "fc"}},  // turned a quarter clockwise
      {7, {"fc", "eb", "da"}},  // mirrored along the other diagonal
      {8, {"cf", "be", "ad"}},  // turned a quarter anticlockwise
      {0, {"abc", "def"}},      // values outside 1 to 8 leave it alone
      {9, {"abc", "def"}},
  };
  for (const auto& [orientation, rows] : cases) {
    SCOPED_TRACE(orientation);
    const TBitmap upright = ApplyOrientation(stored, orientation);
    std::vector<std::string> seen;
    for (int32_t y = 0; y < upright.Height(); ++y) {
      std::string row;
      for (int32_t x = 0; x < upright.Width(); ++x) row += static_cast<char>(upright.Pixel(x, y).B);
      seen.push_back(row);
    }
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(upright.SharesPixelsWith(stored), orientation < 2 || orientation > 8);
  }
  // Large enough for the tiled quarter turn to cross several tiles and end in
  // a partial one.
  const TBitmap wide = PatternBitmap(150, 70);
  const TBitmap turned = ApplyOrientation(wide, 6);
  ASSERT_EQ(turned.Width(), 70);
  ASSERT_EQ(turned.Height(), 150);
  for (auto [x, y] : {std::pair{0, 0}, {69, 0}, {0, 149}, {69, 149}, {33, 77}, {64, 128}})
    EXPECT_EQ(turned.Pixel(x, y), wide.Pixel(y, 69 - x)) << x << "," << y;
  EXPECT_EQ(Bytes(ApplyOrientation(turned, 8)), Bytes(wide));  // and back
}

TEST(SystemErrors, AreJapaneseWhateverTheLocaleAndUnknownOnesShowTheirNumber) {
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string before = saved ? saved : "C";
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::string fallback = SysErrorMessage(99999);
  EXPECT_NE(fallback.find("99999"), std::string::npos) << fallback;
  EXPECT_TRUE(
      std::any_of(fallback.begin(), fallback.end(), [](unsigned char c) { return c >= 0x80; }));
  for (int err : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENAMETOOLONG, EISDIR, ENOTDIR,
                  ELOOP, EFBIG, EMFILE, EIO, EINVAL}) {
    const std::string text = SysErrorMessage(err);
    SCOPED_TRACE(text);
    // A text of its own, in Japanese: no English word, no number of the fallback.
    EXPECT_FALSE(std::any_of(text.begin(), text.end(),
                             [](unsigned char c) { return std::isalnum(c) != 0; }));
    EXPECT_TRUE(text.ends_with("。"));
  }
  EXPECT_EQ(SysErrorMessage(ENOENT), "ファイルまたはフォルダーが見つかりません。");
  std::setlocale(LC_ALL, before.c_str());
}

// Large byte blocks are handed on from one use to the next; each must still
// be whole, its own, and as long as asked, whichever block came before.
TEST(JpegBytes, LargeBlocksAreWholeAndNeverSharedWhateverCameBefore) {
  const size_t kMiB = size_t{1} << 20;
  auto stamp = [](TJpegBytes& b, uint8_t v) {
    b.front() = v;
    b[b.size() / 2] = v;
    b.back() = v;
  };
  auto stamped = [](const TJpegBytes& b, uint8_t v) {
    return b.front() == v && b[b.size() / 2] == v && b.back() == v;
  };
  // Sizes about one size class apart, smaller and larger than the block
  // before them, and one far smaller than a kept block.
  const size_t sizes[] = {8 * kMiB + 3, 7 * kMiB, 9 * kMiB,    2 * kMiB,
                          40 * kMiB,    3 * kMiB, 2 * kMiB - 1};
  uint8_t v = 1;
  for (size_t size : sizes) {
    TJpegBytes a(size);
    stamp(a, v);
    {
      TJpegBytes b(size);  // the kept block cannot be a's too
      stamp(b, static_cast<uint8_t>(v + 100));
      EXPECT_TRUE(stamped(a, v)) << size;
    }
    TJpegBytes c(size);  // b's block, handed on
    stamp(c, static_cast<uint8_t>(v + 50));
    EXPECT_TRUE(stamped(a, v)) << size;
    // Growing moves the bytes into a longer block and keeps them.
    a.resize(size * 2);
    EXPECT_TRUE(a.front() == v && a[size / 2] == v && a[size - 1] == v) << size;
    ++v;
  }
}

// The pixel stores and the codec share the keeper of freed blocks: a block
// one of them freed serves the other when it fits, is handed out once, and
// each keeps only its last block.
TEST(KeptBlocks, AFreedBlockServesEitherUserOnceWhenItFits) {
  // Whatever earlier tests left kept.
  size_t length = 0;
  for (TBlockUser user : {TBlockUser::kPixels, TBlockUser::kBytes})
    while (void* left = TakeKeptBlock(user, 0, SIZE_MAX, &length)) munmap(left, length);

  const size_t len = 4 * kHugePageBytes;
  void* a = MapHugePages(len);
  KeepBlock(TBlockUser::kPixels, a, len);
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kBytes, len + 1, 2 * len, &length), nullptr);  // too short
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kBytes, len / 4, len / 2, &length), nullptr);  // too long
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kBytes, len, 2 * len, &length), a);
  EXPECT_EQ(length, len);
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kPixels, 0, SIZE_MAX, &length), nullptr);

  // Each user's own block comes first; a second block of a user replaces its first.
  void* b = MapHugePages(len);
  void* c = MapHugePages(len);
  KeepBlock(TBlockUser::kBytes, a, len);
  KeepBlock(TBlockUser::kPixels, b, len);
  KeepBlock(TBlockUser::kPixels, c, len);  // b is given back to the system
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kPixels, len, len, &length), c);
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kPixels, len, len, &length), a);
  EXPECT_EQ(TakeKeptBlock(TBlockUser::kPixels, 0, SIZE_MAX, &length), nullptr);
  munmap(a, len);
  munmap(c, len);

  // Through the users themselves: a freed picture's block holds file bytes,
  // and the next picture of its size cannot have it while they live.
  const TTriple kGrey{7, 8, 9};
  { const TBitmap freed = SolidBitmap(1024, 1024, kGrey); }  // 3 MiB: a 4 MiB mapping
  TJpegBytes bytes(3 << 20);
  std::fill(bytes.begin(), bytes.end(), uint8_t{0x5A});
  const TBitmap next = SolidBitmap(1024, 1024, kGrey);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0x5A; }));
  EXPECT_EQ(next.Pixel(1023, 1023), kGrey);
}

TEST(Conversions, RoundGoesHalfToEven) {
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(937.5L), 938);
  EXPECT_EQ(Round(932.5L), 932);
  EXPECT_EQ(Round(246.67), 247);
  EXPECT_THROW(FDiv(1, 0), EZeroDivide);
  EXPECT_EQ(Mul32(65536, 65536), 0);
}

}  // namespace
}  // namespace lumikado::testing
