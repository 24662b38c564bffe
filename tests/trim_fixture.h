// Shared by the trimming suites: opening a picture of a given size, and the
// overlay as it must look.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/printers.h"
#include "tests/support/user.h"
#include "trim/overlay.h"

namespace lumikado::testing {

// The crop frame as the form's fields hold it, read as the trimming
// handlers read it.
using trim::Frame;
using trim::FrameOf;

// Opens a w x h picture with the open button, in a window whose client area
// is first set to client_w x client_h.
inline void OpenPicture(User& user, int32_t w, int32_t h, int32_t client_w = 577,
                        int32_t client_h = 463) {
  user.ResizeClient(client_w, client_h);
  user.OpenPhoto(w, h);
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  ASSERT_EQ(user.SlotBitmap("Image1")->Width(), w);
}

// A 1800 x 1200 picture in a 600 x 400 view, on the trimming tab.
inline void OpenOnTrimmingTab(User& user) {
  OpenPicture(user, 1800, 1200, 600, 490);
  user.PickTab("TabSheet2");
}

// The overlay of the given size as it must look: white, with each frame and
// its four 9 x 9 handles outlined in yellow, every outline pixel included and
// clipped to the bitmap.
inline TBitmap ExpectedOverlay(int32_t w, int32_t h, const std::vector<Frame>& frames) {
  TBitmap b = SolidBitmap(w, h, kWhite);
  auto plot = [&](int32_t x, int32_t y) {
    if (x >= 0 && x < w && y >= 0 && y < h) b.SetPixel(x, y, kYellow);
  };
  auto outline = [&](int32_t l, int32_t t, int32_t r, int32_t bt) {
    for (int32_t x = std::min(l, r); x <= std::max(l, r); ++x) {
      plot(x, t);
      plot(x, bt);
    }
    for (int32_t y = std::min(t, bt); y <= std::max(t, bt); ++y) {
      plot(l, y);
      plot(r, y);
    }
  };
  for (const Frame& f : frames) {
    outline(f.x1, f.y1, f.x2, f.y2);
    for (auto [cx, cy] : {std::pair{f.x1, f.y1}, std::pair{f.x2, f.y1}, std::pair{f.x2, f.y2},
                          std::pair{f.x1, f.y2}})
      outline(cx - 4, cy - 4, cx + 4, cy + 4);
  }
  return b;
}

// Pixel for pixel; names the first few differences.
inline ::testing::AssertionResult SamePixels(const TBitmap* actual, const TBitmap& expected) {
  if (!actual) return ::testing::AssertionFailure() << "no bitmap";
  if (actual->Width() != expected.Width() || actual->Height() != expected.Height()) {
    return ::testing::AssertionFailure()
           << "size " << actual->Width() << "x" << actual->Height() << ", expected "
           << expected.Width() << "x" << expected.Height();
  }
  int differences = 0;
  auto failure = ::testing::AssertionFailure();
  for (int32_t y = 0; y < expected.Height(); ++y) {
    for (int32_t x = 0; x < expected.Width(); ++x) {
      TTriple a = actual->Pixel(x, y), e = expected.Pixel(x, y);
      if (a == e) continue;
      if (differences++ < 5) {
        failure << "(" << x << ", " << y << ") is " << int(a.R) << "," << int(a.G) << ","
                << int(a.B) << " expected " << int(e.R) << "," << int(e.G) << "," << int(e.B)
                << "; ";
      }
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return failure << differences << " pixels differ";
}

// The overlay holds exactly these frames; with marked, also the corner mark:
// the 2-pixel white pen at the view's bottom-left corner, which covers
// (0, H - 1) and (0, H) of the bitmap.
inline ::testing::AssertionResult OverlayShows(User& user, const std::vector<Frame>& frames,
                                               bool marked = false) {
  const TBitmap* overlay = user.SlotBitmap("Image4");
  if (!overlay) return ::testing::AssertionFailure() << "the overlay holds no bitmap";
  TBitmap expected = ExpectedOverlay(overlay->Width(), overlay->Height(), frames);
  const int32_t h = user.Geometry("Image4").Height();
  for (int32_t y : {h - 1, h})
    if (marked && expected.Width() > 0 && y >= 0 && y < expected.Height())
      expected.SetPixel(0, y, kWhite);
  return SamePixels(overlay, expected);
}

// Whether the region of the source at (left, top) equals the bitmap.
inline bool IsRegionOf(const TBitmap& part, const TBitmap& source, int32_t left, int32_t top) {
  if (left < 0 || top < 0 || left + part.Width() > source.Width() ||
      top + part.Height() > source.Height())
    return false;
  for (int32_t y = 0; y < part.Height(); ++y)
    for (int32_t x = 0; x < part.Width(); ++x)
      if (!(part.Pixel(x, y) == source.Pixel(left + x, top + y))) return false;
  return true;
}

}  // namespace lumikado::testing
