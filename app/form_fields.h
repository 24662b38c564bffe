// The window's fields grouped by the folder that writes them. Everyone reads
// them through the accessors; only the owner's writer, a friend defined in the
// owner's folder alone, can change them. A group cannot be assigned whole, so
// no other folder can overwrite it either.
#pragma once

#include <cstdint>

#include "rules/geometry.h"

namespace lumikado {

namespace view {
struct FieldsWriter;  // view/slots.cpp
}  // namespace view
namespace trim {
struct CropWriter;  // trim/crop_writer.h
}  // namespace trim

// view/: what the view's folder records of the picture shown besides its
// slots.
class ViewFields {
 public:
  ViewFields() = default;
  ViewFields(const ViewFields&) = delete;
  ViewFields& operator=(const ViewFields&) = delete;

  // The picture shown is no longer the file as opened: every edit and a paste
  // (it is in no file) set it, an opened file clears it. The sliders'
  // positions count besides (TForm1::PictureChanged).
  bool changed() const { return changed_; }

 private:
  friend struct view::FieldsWriter;
  bool changed_ = false;
};

// trim/: the crop frame, the drag on the overlay and the ratio.
class CropFields {
 public:
  CropFields() = default;
  CropFields(const CropFields&) = delete;
  CropFields& operator=(const CropFields&) = delete;

  // The crop frame in view pixels; all 0 while none is drawn.
  int32_t x1() const { return x1_; }
  int32_t x2() const { return x2_; }
  int32_t y1() const { return y1_; }
  int32_t y2() const { return y2_; }
  // A frame is drawn on the overlay and Label14 names its crop size (trix x
  // triy): the only state in which the trim cuts.
  bool framed() const { return framed_; }
  // What the mouse holds on the overlay.
  trim::DragMode size() const { return size_; }
  // The press on the overlay, view pixels: the press point for a corner, its
  // offset from (x1, y1) for a move.
  int32_t tx() const { return tx_; }
  int32_t ty() const { return ty_; }
  // The ratio preset's width part (3 of 3:2) and height part; 0 before a
  // choice.
  int32_t wx() const { return wx_; }
  int32_t hy() const { return hy_; }
  // The crop size in full pixels, as Label14 shows it.
  int32_t trix() const { return trix_; }
  int32_t triy() const { return triy_; }
  // Full pixels per view pixel, measured on the width.
  double bai() const { return bai_; }

 private:
  friend struct trim::CropWriter;
  int32_t x1_ = 0;
  int32_t x2_ = 0;
  int32_t y1_ = 0;
  int32_t y2_ = 0;
  bool framed_ = false;
  trim::DragMode size_ = trim::kNoDrag;
  int32_t tx_ = 0;
  int32_t ty_ = 0;
  int32_t wx_ = 0;
  int32_t hy_ = 0;
  int32_t trix_ = 0;
  int32_t triy_ = 0;
  double bai_ = 0;
};

}  // namespace lumikado
