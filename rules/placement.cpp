#include "rules/placement.h"

#include <algorithm>

#include "platform/sysutils.h"

namespace lumikado::view {

namespace {

// One axis of KeepPanned: a view of length n at pos, an area from start to end.
int32_t KeepOnAxis(int32_t pos, int32_t n, int32_t start, int32_t end) {
  if (n > end - start) return std::clamp(pos, end - n, start);
  return std::clamp(pos, start, end - n);
}

}  // namespace

Extent FittedSize(Extent picture, Extent area) {
  const int32_t W = picture.width, H = picture.height;
  Extent v = picture;
  if (area.height < v.height) {
    v.height = area.height;
    v.width = Mul32(W, v.height) / H;
  }
  if (area.width < v.width) {
    v.width = area.width;
    v.height = Mul32(H, v.width) / W;
  }
  // A picture much longer than it is wide would be fitted 0 pixels across and
  // vanish: it keeps at least one pixel on each side.
  if (W > 0 && H > 0) {
    v.width = std::max(v.width, 1);
    v.height = std::max(v.height, 1);
  }
  return v;
}

TPoint CentredPlace(Extent view, const TRect& area) {
  return TPoint{area.Left + (area.Width() - view.width) / 2,
                area.Top + (area.Height() - view.height) / 2};
}

TPoint ClampPan(TPoint place, Extent view, const TRect& area) {
  TPoint p = place;
  if (p.Y > area.Top) p.Y = area.Top;
  if (p.Y < area.Bottom - view.height) p.Y = area.Bottom - view.height;
  if (p.X > area.Left) p.X = area.Left;
  if (p.X < area.Right - view.width) p.X = area.Right - view.width;
  return p;
}

TPoint KeepPanned(TPoint place, Extent view, const TRect& area) {
  return TPoint{KeepOnAxis(place.X, view.width, area.Left, area.Right),
                KeepOnAxis(place.Y, view.height, area.Top, area.Bottom)};
}

}  // namespace lumikado::view
