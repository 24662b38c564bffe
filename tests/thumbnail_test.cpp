// The first look at a photo being opened: the thumbnail a camera keeps in
// the EXIF block, upright and without the bars that pad it, or nothing when
// it would show something the photo is not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/jpeg.h"
#include "platform/jpeg_preview.h"
#include "platform/longwork.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// Four coloured quarters (red, green / blue, white), in black bars of
// `bar_x` columns and `bar_y` rows on each side.
TBitmap Quarters(int32_t w, int32_t h, int32_t bar_x = 0, int32_t bar_y = 0) {
  TBitmap b;
  b.AllocateUninitialized(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool bar = x < bar_x || x >= w - bar_x || y < bar_y || y >= h - bar_y;
      const bool right = x >= w / 2, low = y >= h / 2;
      b.ScanLine(y)[x] = bar   ? TTriple{0, 0, 0}
                         : low ? (right ? kWhite : kBlue)
                               : (right ? kGreen : kRed);
    }
  }
  return b;
}

TEST(Thumbnail, IsShownUprightWithoutItsBarsOrNotAtAll) {
  const std::vector<uint8_t> matching = EncodeJpeg(Quarters(150, 100));
  const std::vector<uint8_t> padded =
      EncodeJpeg(Quarters(160, 120, 0, 7));  // about 160 x 106 shown
  const std::vector<uint8_t> squeezed = EncodeJpeg(Quarters(160, 120));
  const std::vector<uint8_t> broken(matching.begin(), matching.begin() + 200);
  struct Case {
    const char* what;
    int orientation;
    const std::vector<uint8_t>* thumbnail;
    int32_t width, height;  // 0 x 0: no first look
    TTriple top_left, top_right;
  };
  const std::vector<uint8_t> none;
  const Case cases[] = {
      {"the photo's shape", 1, &matching, 150, 100, kRed, kGreen},
      {"turned by the orientation", 6, &matching, 100, 150, kBlue, kRed},
      {"mirrored by the orientation", 2, &matching, 150, 100, kGreen, kRed},
      {"padded to 160 x 120", 1, &padded, 160, 105, kRed, kGreen},
      {"squeezed to another shape", 1, &squeezed, 0, 0, {}, {}},
      {"cut short", 1, &broken, 0, 0, {}, {}},
      {"none", 1, &none, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJPEGImage jpeg;
    const std::vector<uint8_t> file =
        EncodeJpeg(Quarters(1500, 1000),
                   {.quality = 80, .segments = {ExifSegment(c.orientation, false, *c.thumbnail)}});
    jpeg.LoadFromMemory(TJpegBytes(file.begin(), file.end()));
    const std::atomic<bool> stop{false};
    TBitmap look;
    const bool shown = DecodeThumbnail(jpeg, stop, look);
    ASSERT_EQ(shown, c.width > 0);
    if (!shown) continue;
    ASSERT_EQ(look.Width(), c.width);
    ASSERT_EQ(look.Height(), c.height);
    for (auto [x, expected] : {std::pair{2, c.top_left}, std::pair{c.width - 3, c.top_right}}) {
      const TTriple p = look.Pixel(x, 2);
      EXPECT_NEAR(p.R, expected.R, 40) << x;
      EXPECT_NEAR(p.G, expected.G, 40) << x;
      EXPECT_NEAR(p.B, expected.B, 40) << x;
    }
  }
}

TEST(Thumbnail, AThumbnailAsLargeAsAnEighthOfThePhotoIsNoFirstLook) {
  // The reduced decode would show as much, and sooner than the thumbnail
  // could be worth decoding twice.
  TJPEGImage jpeg;
  const std::vector<uint8_t> file = EncodeJpeg(
      Quarters(600, 400), {.segments = {ExifSegment(1, true, EncodeJpeg(Quarters(150, 100)))}});
  jpeg.LoadFromMemory(TJpegBytes(file.begin(), file.end()));
  const std::atomic<bool> stop{false};
  TBitmap look;
  EXPECT_FALSE(DecodeThumbnail(jpeg, stop, look));
}

// The look runs on a thread of its own beside the full decode: first the
// thumbnail, then the reduced decode, each handed over whole, and the full
// picture the same as without them.
TEST(ReducedDecodeThread, HandsOverTheThumbnailThenTheReducedPictureBesideTheFullDecode) {
  const TBitmap photo = Quarters(1600, 1200);
  const std::vector<uint8_t> file = EncodeJpeg(
      photo, {.quality = 90, .segments = {ExifSegment(1, true, EncodeJpeg(Quarters(160, 120)))}});
  TJPEGImage jpeg;
  jpeg.LoadFromMemory(TJpegBytes(file.begin(), file.end()));
  std::mutex mutex;
  std::condition_variable handed;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  TProgress progress;
  progress.ReducedView.width = 200;
  progress.ReducedView.height = 150;
  progress.ReducedView.show = [&](const TBitmap& picture, int32_t W, int32_t H,
                                  const std::vector<uint8_t>& /*icc*/) {
    EXPECT_EQ(std::pair(W, H), std::pair(1600, 1200));
    const std::lock_guard lock(mutex);
    sizes.emplace_back(picture.Width(), picture.Height());
    handed.notify_all();
  };
  TBitmap full;
  {
    const TReducedDecodeBeside look(jpeg, progress);
    jpeg.DecodeTo(full, &progress);
    // Both looks before the look goes: its end would stop them. (The
    // minute is only a cap against a hang.)
    std::unique_lock lock(mutex);
    handed.wait_for(lock, std::chrono::minutes(1), [&] { return sizes.size() == 2; });
  }
  const std::vector<std::pair<int32_t, int32_t>> expected = {{160, 120}, {200, 150}};
  EXPECT_EQ(sizes, expected);
  TJPEGImage alone;
  alone.LoadFromMemory(TJpegBytes(file.begin(), file.end()));
  TBitmap cold;
  alone.DecodeTo(cold);
  EXPECT_TRUE(Bytes(full) == Bytes(cold));
}

}  // namespace
}  // namespace lumikado::testing
