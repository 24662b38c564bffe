// Moving the crop frame and resizing it at its corners with the ratio kept.
#include "trim/overlay.h"

namespace lumikado {

void TForm1::Image4MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                             int32_t X, int32_t Y) {
  // The overlay can outlive the picture (a cut by shortcut); it then ignores
  // presses.
  if (!PictureShown()) return;
  if (const auto grab = trim::GrabAt(trim::FrameOf(*this), TPoint{X, Y})) {
    tx = grab->anchor.X;
    ty = grab->anchor.Y;
    size = grab->mode;
  }
  bai = trim::ViewScale(*this);
}

void TForm1::Image4MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (size == trim::kNoDrag || !PictureShown()) return;
  DrawCropFrame(clWhite);
  const trim::Frame frame = trim::FrameOf(*this);
  const TPoint anchor{tx, ty}, to{X, Y};
  trim::SetFrame(*this, size == trim::kMove
                            ? trim::MoveStep(frame, anchor, to)
                            : trim::CornerStep(frame, size, anchor, to, trim::RatioOf(*this)));
  DrawCropFrame(clYellow);
  DrawCornerMark();
  ShowCropSize();
}

void TForm1::Image4MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {
  size = trim::kNoDrag;
  if (!PictureShown()) return;
  const trim::Frame old = trim::FrameOf(*this);
  const auto pushed = trim::PushBack(old, Extent{Image1->Width(), Image1->Height()});
  if (!pushed) return;
  trim::SetFrame(*this, *pushed);
  trim::DrawFrame(*this, clWhite, old.x1, old.y1, old.x2, old.y2);
  DrawCropFrame(clYellow);
  DrawCornerMark();
}

}  // namespace lumikado
