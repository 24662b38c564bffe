// Cutting the picture to the crop frame at full resolution, and its undo.
#include "trim/overlay.h"

namespace lumikado {

void TForm1::SpeedButton5Click(void* /*Sender*/) {
  if (!PictureShown()) return;  // nothing to cut
  // The working copy's own bitmap sets the scale and the bounds: its slot has
  // the same size whenever it holds pixels.
  TBitmap none;
  TBitmap* source = Image3->Picture().Graphic();
  if (!source) source = &none;
  const TRect crop =
      trim::CropRect(TPoint{x1, y1}, Extent{trix, triy}, Extent{Image1->Width(), Image1->Height()},
                     Extent{source->Width(), source->Height()});
  // A crop with no area (no ratio chosen yet, or a frame wholly off the
  // picture) would leave an empty picture that still counts as shown.
  if (crop.Width() <= 0 || crop.Height() <= 0) return;

  DrawCropFrame(clWhite);
  // The snapshot shares the view's pixels; the view gets a new store below.
  Image5->Picture().Assign(Image1->Picture().Graphic());
  SpeedButton4->SetEnabled(true);
  SpeedButton6->SetEnabled(true);

  // The cut shows the crop of the working copy's pixels without copying
  // them: the snapshot keeps those pixels anyway, and the first edit of the
  // cut writes a store of its own.
  TBitmap cut;
  cut.AssignRect(*source, crop);
  Image1->Picture().Assign(&cut);
  FitToWindow(cut.Width(), cut.Height(), false);
  // The working copy holds the same picture; it shares the pixels until one
  // of the two is written.
  Image3->Picture().Assign(&cut);

  Image4->SetHeight(Image1->Height());
  Image4->SetWidth(Image1->Width());
  // One size change keeps the same pixels as the width, then the height.
  Image4->Picture().Bitmap().SetSize(cut.Width(), cut.Height());
  x1 = x2 = y1 = y2 = size = 0;
  RadioGroup2->SetItemIndex(-1);
  changed = true;
}

void TForm1::SpeedButton6Click(void* /*Sender*/) {
  // Works without a shown picture too: the snapshot goes into the empty slots.
  const TBitmap& snapshot = Image5->Picture().Bitmap();
  Label14->SetCaption(trim::kCropSizePrefix);
  FitToWindow(snapshot.Width(), snapshot.Height(), false);
  Image1->Picture().Assign(&snapshot);
  Image3->Picture().Assign(&snapshot);
  Image4->SetHeight(Image1->Height());
  Image4->SetWidth(Image1->Width());
  trim::PaintWhite(Image4->Picture().Bitmap(), snapshot.Width(), snapshot.Height());
  RadioGroup2->SetItemIndex(-1);
  SpeedButton4->SetEnabled(false);
  SpeedButton6->SetEnabled(false);
  changed = true;  // the snapshot need not be the file as opened
}

}  // namespace lumikado
