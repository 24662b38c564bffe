// Crop geometry as arithmetic on plain values: the frames of the ratio
// presets, what a press on the overlay grabs, the steps of a drag, the
// push-back on release, the crop size and the crop rectangle at full
// resolution. The trimming handlers compute with these and copy the results
// into the form's fields.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace lumikado::trim {

// A crop frame in view pixels: (x1, y1) its top-left and (x2, y2) its
// bottom-right corner. A corner dragged past its opposite inverts it.
struct Frame {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  bool operator==(const Frame&) const = default;
};

// The ratio a frame keeps while a corner is dragged: wx wide to hy high.
// 0 : 0 before any preset was chosen.
struct Ratio {
  int32_t wx = 0;
  int32_t hy = 0;
  bool operator==(const Ratio&) const = default;
};

// What a drag moves (the form's `size`): nothing, one corner in the corner
// order, or the whole frame.
enum DragMode : int32_t {
  kNoDrag = 0,
  kTopLeft = 1,
  kTopRight = 2,
  kBottomRight = 3,
  kBottomLeft = 4,
  kMove = 5,
};

// A handle is the 9 x 9 square from c - 4 to c + 4 around a frame corner c;
// its 7 x 7 interior is the corner's grab zone.
inline constexpr int32_t kHandleReach = 4;

// The items of the ratio group, 横３：縦２ to 横１：縦１.
inline constexpr int kPresetCount = 7;

struct Preset {
  Frame frame;
  Ratio ratio;
};

// Preset item 0 to kPresetCount - 1 on a view of the given size: a frame
// centred on the view, spanning a fixed part of its width (landscape ratios)
// or height (the others), the other side following from the ratio. On a view
// far from the ratio it reaches beyond the view.
Preset PresetFrame(int item, Extent view);

// Preset item 0 to kPresetCount - 1 placed for a view of `view` size over a
// picture of `full` pixels, `scale` full pixels per view pixel: the frame of
// PresetFrame where no edge lies beyond the view (as PushBack has it) and its
// crop size (CropSize) fits the picture; otherwise that frame scaled down
// about its centre, its sides kept in the ratio, to the largest that does.
Preset FittedPresetFrame(int item, Extent view, Extent full, double scale);

// What a press at `at` grabs. Inside the frame (lines excluded) it moves
// the frame, anchored at the press's offset from (x1, y1); in the 7 x 7
// zone around a corner it drags that corner, anchored at the press point.
// The last zone hit in the corner order wins. Nothing outside every zone.
struct Grab {
  DragMode mode = kNoDrag;
  TPoint anchor;
};
std::optional<Grab> GrabAt(const Frame& frame, TPoint at);

// One step of a corner drag to `to`, pressed at `anchor`; the opposite
// corner stays. The axis that moved further since the press, weighted by
// the ratio's terms, takes the pointer's coordinate, a tie going to the
// vertical; the other coordinate follows from the ratio, rounded half to
// even. Without a ratio the frame stays as it is.
Frame CornerStep(const Frame& frame, DragMode corner, TPoint anchor, TPoint to, Ratio ratio);

// One step of a move: the top-left corner goes to `to` less the grab
// offset, the size kept.
Frame MoveStep(const Frame& frame, TPoint offset, TPoint to);

// The frame moved back inside a view of the given size, its size kept: an
// edge beyond the left, top, right or bottom of the view is pushed to it, in
// that order, so a frame larger than the view keeps negative x1 and y1.
// Nothing when no edge lies beyond.
std::optional<Frame> PushBack(const Frame& frame, Extent view);

// The crop size at full resolution of a frame `width` view pixels wide, at
// `scale` full pixels per view pixel: cut down to a multiple of wx, with the
// height exactly wx : hy of it. A ratio without a width gives nothing.
std::optional<Extent> CropSize(int32_t width, double scale, Ratio ratio);

// The crop in full pixels: the frame's top-left corner `corner` in a view of
// `view` size over a picture of `full` size, with the crop size `size` (which
// may be negative for an inverted frame: the region then lies before the
// corner). A crop that fits is moved inside the picture, keeping its size;
// a larger one is cut to the part inside. An empty rectangle when nothing of
// it lies inside.
TRect CropRect(TPoint corner, Extent size, Extent view, Extent full);

}  // namespace lumikado::trim
