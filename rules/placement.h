// Where the view goes: the size rule of fit mode, the centred place of
// actual size and the bounds of panning, as arithmetic on plain values. The
// view's handlers compute with these and set the view's bounds from them.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace lumikado::view {

// The size of a view fitted to an area: the picture's own size, scaled down
// to the area's height if taller, then to its width if still wider.
// Products are 32-bit and quotients truncate, so a picture that fits keeps
// its size and a 0 x 0 one gives 0 x 0; a picture of at least a pixel keeps
// at least one on each side.
Extent FittedSize(Extent picture, Extent area);

// The actual-size place: the view centred on the area, the odd pixel of the
// difference falling right or bottom; negative offsets for a larger view.
TPoint CentredPlace(Extent view, const TRect& area);

// The bounds a drag keeps the view in. On each axis the near edge may come
// no further in than the area's start, then the far edge no further in than
// the area's end; the second test wins for a view not larger than the area,
// which thus sits on the area's right or bottom edge.
TPoint ClampPan(TPoint place, Extent view, const TRect& area);

// A view at actual size after the area changed: on an axis where the view
// is larger than the area it stays within the drag's bounds; where it fits,
// it stays wholly inside. Either way it moves no further than needed.
TPoint KeepPanned(TPoint place, Extent view, const TRect& area);

}  // namespace lumikado::view
