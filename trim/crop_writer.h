// The one writer of the trimming fields (CropFields): only the trimming
// handlers include it.
#pragma once

#include <optional>

#include "app/form1.h"
#include "rules/geometry.h"

namespace lumikado::trim {

struct CropWriter {
  static void SetFrame(TForm1& f, const Frame& fr) {
    f.crop.x1_ = fr.x1;
    f.crop.y1_ = fr.y1;
    f.crop.x2_ = fr.x2;
    f.crop.y2_ = fr.y2;
  }
  // No frame, nothing held and nothing to cut; the ratio stays for the next
  // drag.
  static void Forget(TForm1& f) {
    SetFrame(f, Frame{});
    f.crop.size_ = kNoDrag;
    f.crop.framed_ = false;
  }
  // The frame is off the screen: no trim may cut it.
  static void Unframe(TForm1& f) { f.crop.framed_ = false; }
  static void Grab(TForm1& f, TPoint anchor, DragMode mode) {
    f.crop.tx_ = anchor.X;
    f.crop.ty_ = anchor.Y;
    f.crop.size_ = mode;
  }
  static void Release(TForm1& f) { f.crop.size_ = kNoDrag; }
  static void SetRatio(TForm1& f, const Ratio& ratio) {
    f.crop.wx_ = ratio.wx;
    f.crop.hy_ = ratio.hy;
  }
  static void SetScale(TForm1& f, double bai) { f.crop.bai_ = bai; }
  // The crop size the label names, or none: the frame is framed exactly
  // while it names one.
  static void SetCropSize(TForm1& f, const std::optional<Extent>& size) {
    f.crop.framed_ = size.has_value();
    if (!size) return;
    f.crop.trix_ = size->width;
    f.crop.triy_ = size->height;
  }
};

}  // namespace lumikado::trim
