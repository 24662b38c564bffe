#include "rules/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/sysutils.h"

namespace lumikado::trim {

namespace {

// A preset's frame: the driving extent (the view's width for a landscape
// ratio, its height otherwise) runs from 1/part to (part-1)/part of it; the
// other extent is 2d around the middle, d = dk * driving length div dm.
struct PresetRule {
  bool landscape;
  int32_t part;
  int32_t dk, dm;
  Ratio ratio;
};

// In the order of the ratio group's items.
constexpr PresetRule kPresets[kPresetCount] = {
    {true, 6, 2, 6, {3, 2}},    // 横３：縦２
    {false, 6, 2, 6, {2, 3}},   // 横２：縦３
    {true, 6, 3, 8, {4, 3}},    // 横４：縦３
    {false, 6, 3, 8, {3, 4}},   // 横３：縦４
    {true, 4, 5, 12, {6, 5}},   // 横６：縦５
    {false, 4, 5, 12, {5, 6}},  // 横５：縦６
    {false, 4, 1, 2, {1, 1}},   // 横１：縦１
};

// p / q rounded to the nearest integer, halves to even; the quotient in
// floating point.
int32_t R(int32_t p, int32_t q) { return static_cast<int32_t>(Round(static_cast<double>(p) / q)); }

// The 7 x 7 interior of the handle square around c.
bool InCornerZone(TPoint at, TPoint c) {
  const int32_t r = kHandleReach;
  return c.X - r < at.X && at.X < c.X + r && c.Y - r < at.Y && at.Y < c.Y + r;
}

// A view coordinate at full resolution: Round(full x v / view).
int64_t ToFull(int32_t full, int32_t v, int32_t view) {
  if (view <= 0) return 0;
  return Round(static_cast<double>(Mul32(full, v)) / view);
}

// One axis of the crop. An inverted frame gives a negative length and covers
// the span before its start. A span that fits is moved inside, so the size
// shown is kept; a longer one is cut to the part inside.
void FitSpan(int64_t& start, int64_t& length, int64_t limit) {
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (length <= limit) {
    start = std::clamp<int64_t>(start, 0, limit - length);
    return;
  }
  const int64_t end = std::min(start + length, limit);
  start = std::clamp<int64_t>(start, 0, limit);
  length = std::max<int64_t>(end - start, 0);
}

}  // namespace

Preset PresetFrame(int item, Extent view) {
  const PresetRule& p = kPresets[item];
  Frame f;
  auto span = [&p](int32_t n, int32_t& lo, int32_t& hi) {
    lo = n / p.part;
    hi = Mul32(p.part - 1, n) / p.part;
    return Mul32(p.dk, hi - lo) / p.dm;
  };
  if (p.landscape) {
    const int32_t d = span(view.width, f.x1, f.x2);
    f.y1 = view.height / 2 - d;
    f.y2 = view.height / 2 + d;
  } else {
    const int32_t d = span(view.height, f.y1, f.y2);
    f.x1 = view.width / 2 - d;
    f.x2 = view.width / 2 + d;
  }
  return Preset{f, p.ratio};
}

Preset FittedPresetFrame(int item, Extent view, Extent full, double scale) {
  const Preset usual = PresetFrame(item, view);
  const Ratio ratio = usual.ratio;
  // Inside as the push-back on release has it: no edge beyond the view.
  const int64_t right = std::max(view.width, 0), bottom = std::max(view.height, 0);
  auto fits = [&](const Frame& f) {
    if (f.x1 < 0 || f.y1 < 0 || f.x2 > right || f.y2 > bottom) return false;
    const std::optional<Extent> crop = CropSize(f.x2 - f.x1, scale, ratio);
    return crop && crop->width <= full.width && crop->height <= full.height;
  };
  if (fits(usual.frame)) return usual;
  // Scaled about the usual frame's centre; pushed inside where an odd pixel
  // of the halving would leave an edge beyond the view.
  const int64_t cx = (int64_t{usual.frame.x1} + usual.frame.x2) / 2;
  const int64_t cy = (int64_t{usual.frame.y1} + usual.frame.y2) / 2;
  auto centred = [&](int64_t w, int64_t h) {
    const int64_t x1 = std::clamp<int64_t>(cx - w / 2, 0, right - w);
    const int64_t y1 = std::clamp<int64_t>(cy - h / 2, 0, bottom - h);
    return Frame{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x1 + w),
                 static_cast<int32_t>(y1 + h)};
  };
  // The widest frame whose height, rounded from the ratio, stays on the view;
  // narrowed a pixel at a time while its crop, measured on the width with
  // its rounding, passes the picture.
  int64_t w =
      std::min({int64_t{usual.frame.x2} - usual.frame.x1, right, bottom * ratio.wx / ratio.hy});
  for (; w > 0; --w) {
    const Frame f =
        centred(w, Round(static_cast<double>(w * ratio.hy) / static_cast<double>(ratio.wx)));
    if (fits(f)) return Preset{f, ratio};
  }
  return Preset{centred(0, 0), ratio};
}

std::optional<Grab> GrabAt(const Frame& f, TPoint at) {
  std::optional<Grab> grab;
  if (f.x1 < at.X && at.X < f.x2 && f.y1 < at.Y && at.Y < f.y2)
    grab = Grab{kMove, TPoint{at.X - f.x1, at.Y - f.y1}};
  const TPoint corners[] = {{f.x1, f.y1}, {f.x2, f.y1}, {f.x2, f.y2}, {f.x1, f.y2}};
  const DragMode modes[] = {kTopLeft, kTopRight, kBottomRight, kBottomLeft};
  for (size_t i = 0; i < std::size(corners); ++i)
    if (InCornerZone(at, corners[i])) grab = Grab{modes[i], at};
  return grab;
}

Frame CornerStep(const Frame& frame, DragMode corner, TPoint anchor, TPoint to, Ratio ratio) {
  if (ratio.wx == 0 || ratio.hy == 0) return frame;  // nothing to keep the corner in line with
  Frame f = frame;
  const bool left = corner == kTopLeft || corner == kBottomLeft;
  const bool top = corner == kTopLeft || corner == kTopRight;
  const int32_t A = Mul32(std::abs(anchor.X - to.X), ratio.wx);
  const int32_t B = Mul32(std::abs(anchor.Y - to.Y), ratio.hy);
  if (A > B) {
    (left ? f.x1 : f.x2) = to.X;
    const int32_t height = R(Mul32(f.x2 - f.x1, ratio.hy), ratio.wx);
    if (top) {
      f.y1 = f.y2 - height;
    } else {
      f.y2 = f.y1 + height;
    }
  } else {
    (top ? f.y1 : f.y2) = to.Y;
    const int32_t width = R(Mul32(f.y2 - f.y1, ratio.wx), ratio.hy);
    if (left) {
      f.x1 = f.x2 - width;
    } else {
      f.x2 = f.x1 + width;
    }
  }
  return f;
}

Frame MoveStep(const Frame& f, TPoint offset, TPoint to) {
  const int32_t x1 = to.X - offset.X, y1 = to.Y - offset.Y;
  return Frame{x1, y1, x1 + (f.x2 - f.x1), y1 + (f.y2 - f.y1)};
}

std::optional<Frame> PushBack(const Frame& frame, Extent view) {
  Frame f = frame;
  bool pushed = false;
  if (f.x1 < 0) {
    f.x2 = f.x2 - f.x1;
    f.x1 = 0;
    pushed = true;
  }
  if (f.y1 < 0) {
    f.y2 = f.y2 - f.y1;
    f.y1 = 0;
    pushed = true;
  }
  if (f.x2 > view.width) {
    f.x1 = f.x1 + view.width - f.x2;
    f.x2 = view.width;
    pushed = true;
  }
  if (f.y2 > view.height) {
    f.y1 = f.y1 + view.height - f.y2;
    f.y2 = view.height;
    pushed = true;
  }
  if (!pushed) return std::nullopt;
  return f;
}

std::optional<Extent> CropSize(int32_t width, double scale, Ratio ratio) {
  if (ratio.wx == 0) return std::nullopt;
  // Extended precision: a double product can land exactly on a half that the
  // exact product does not reach, and round the other way.
  const int64_t r = Round(static_cast<long double>(width) * static_cast<long double>(scale));
  const int32_t w = Mul32(static_cast<int32_t>(r / ratio.wx), ratio.wx);
  return Extent{w, Mul32(w, ratio.hy) / ratio.wx};
}

TRect CropRect(TPoint corner, Extent size, Extent view, Extent full) {
  int64_t left = ToFull(full.width, corner.X, view.width);
  int64_t top = ToFull(full.height, corner.Y, view.height);
  int64_t width = size.width, height = size.height;
  FitSpan(left, width, full.width);
  FitSpan(top, height, full.height);
  if (width == 0 || height == 0) width = height = 0;
  return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
               static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
}

}  // namespace lumikado::trim
