// The crop overlay laid over the view, and the frame drawn on it.
#include "trim/overlay.h"

#include "app/layout.h"
#include "trim/crop_writer.h"

namespace lumikado {

namespace {

using layout::kTabBand;

// Paints every pixel of the rectangle's outline once, end points included.
// A rectangle shrunk to one point still paints it, although each segment of
// its polyline would be empty.
void Outline(TCanvas& canvas, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (l == r && t == b) {
    canvas.MoveTo(l, t);
    canvas.LineTo(l + 1, t);
    return;
  }
  canvas.Polyline({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
}

}  // namespace

namespace trim {

double ViewScale(const TForm1& form) {
  const TBitmap* picture = form.Image1->Picture().Graphic();
  if (!picture || form.Image1->Width() <= 0) return 0;
  return static_cast<double>(picture->Width()) / form.Image1->Width();
}

void PaintWhite(TBitmap& bitmap, int32_t width, int32_t height) {
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clWhite;
  // Only the view-sized corner is ever drawn on: the rest of the sheet reads
  // as white without taking memory or time.
  bitmap.AllocateFilled(width, height, clWhite);
}

void DrawFrame(TForm1& form, TColor colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TCanvas& canvas = form.Image4->Canvas();
  canvas.Pen.Color = colour;
  Outline(canvas, x1, y1, x2, y2);
  const TPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (TPoint c : corners) {
    const int32_t r = kHandleReach;
    Outline(canvas, c.X - r, c.Y - r, c.X + r, c.Y + r);
  }
}

}  // namespace trim

void TForm1::EnterTrimmingTab() {
  const TBitmap* picture = Image1->Picture().Graphic();
  if (!picture) return;  // the tab dispatch has already sent the strip back
  hyouji();
  // The overlay goes to the fitted place, so the view must be there too, or
  // the frame would mark one region and the trim cut another.
  FitToWindow(picture->Width(), picture->Height(), true);
  Label14->SetCaption(trim::kCropSizeTitle);
  Image4->SetLeft(0);
  Image4->SetTop(kTabBand);
  Image4->SetWidth(Image1->Width());
  Image4->SetHeight(Image1->Height());
  Image4->BringToFront();
  Image4->SetVisible(true);
  // The overlay has the picture's full resolution; a frame is drawn in view
  // coordinates at its top left.
  trim::PaintWhite(Image4->Picture().Bitmap(), picture->Width(), picture->Height());
  RadioGroup2->SetItemIndex(-1);
  trim::CropWriter::Forget(*this);
  trim::CropWriter::SetScale(*this, trim::ViewScale(*this));
}

void TForm1::LeaveTrimmingTab() {
  Image4->SetVisible(false);
  trim::CropWriter::Release(*this);
  // What the overlay showed is gone from the screen: no trim may cut it.
  trim::CropWriter::Unframe(*this);
}

void TForm1::TabSheet2Exit(void* /*Sender*/) {
  LeaveTrimmingTab();
  // The page may stay on screen (Tab moved the focus to the strip): a ratio
  // still ticked and a size still named would promise a cut that the trim,
  // with the frame gone, no longer makes.
  RadioGroup2->SetItemIndex(-1);
  Label14->SetCaption(trim::kCropSizeTitle);
}

void TForm1::TabSheet2Enter(void* /*Sender*/) {
  // The focus left the page (Tab or Shift+Tab) and took the overlay with it;
  // coming back enters the tab afresh.
  if (TabSheet2->Visible() && !Image4->Visible()) EnterTrimmingTab();
}

void TForm1::DrawCropFrame(TColor Color) {
  trim::DrawFrame(*this, Color, crop.x1(), crop.y1(), crop.x2(), crop.y2());
}

// White at the view's bottom-left corner: that pixel gives the overlay its
// transparent colour, so no frame line or handle may leave it yellow.
void TForm1::DrawCornerMark() {
  TCanvas& canvas = Image4->Canvas();
  canvas.Pen.Color = clWhite;
  canvas.Pen.Width = 2;
  canvas.MoveTo(0, Image4->Height());
  canvas.LineTo(1, Image4->Height() - 1);
  canvas.Pen.Width = 1;
}

}  // namespace lumikado
