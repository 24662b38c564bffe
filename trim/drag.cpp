// Moving the crop frame and resizing it at its corners with the ratio kept.
#include "trim/crop_writer.h"
#include "trim/overlay.h"

namespace lumikado {

void TForm1::Image4MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                             int32_t X, int32_t Y) {
  // The overlay can outlive the picture (a cut by shortcut); it then ignores
  // presses.
  if (!PictureShown()) return;
  if (const auto grab = trim::GrabAt(trim::FrameOf(*this), TPoint{X, Y})) {
    trim::CropWriter::Grab(*this, grab->anchor, grab->mode);
  }
  trim::CropWriter::SetScale(*this, trim::ViewScale(*this));
}

void TForm1::Image4MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  const trim::DragMode held = crop.size();
  if (held == trim::kNoDrag || !PictureShown()) return;
  DrawCropFrame(clWhite);
  const trim::Frame frame = trim::FrameOf(*this);
  const TPoint anchor{crop.tx(), crop.ty()}, to{X, Y};
  trim::CropWriter::SetFrame(
      *this, held == trim::kMove ? trim::MoveStep(frame, anchor, to)
                                 : trim::CornerStep(frame, held, anchor, to, trim::RatioOf(*this)));
  DrawCropFrame(clYellow);
  DrawCornerMark();
  ShowCropSize();
}

void TForm1::Image4MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {
  trim::CropWriter::Release(*this);
  if (!PictureShown()) return;
  const trim::Frame old = trim::FrameOf(*this);
  const auto pushed = trim::PushBack(old, Extent{Image1->Width(), Image1->Height()});
  if (!pushed) return;
  trim::CropWriter::SetFrame(*this, *pushed);
  trim::DrawFrame(*this, clWhite, old.x1, old.y1, old.x2, old.y2);
  DrawCropFrame(clYellow);
  DrawCornerMark();
}

}  // namespace lumikado
