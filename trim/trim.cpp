// Cutting the picture to the crop frame at full resolution, and its undo.
#include "trim/crop_writer.h"
#include "trim/overlay.h"

namespace lumikado {

void TForm1::SpeedButton5Click(void* /*Sender*/) {
  // Only the frame drawn on the overlay, whose size Label14 names, is cut;
  // without one the trim would cut a region the user never saw.
  if (!PictureShown() || !crop.framed()) return;
  // The working copy's own bitmap sets the scale and the bounds: its slot has
  // the same size whenever it holds pixels.
  TBitmap none;
  TBitmap* source = Image3->Picture().Graphic();
  if (!source) source = &none;
  const TRect region = trim::CropRect(
      TPoint{crop.x1(), crop.y1()}, Extent{crop.trix(), crop.triy()},
      Extent{Image1->Width(), Image1->Height()}, Extent{source->Width(), source->Height()});
  // A crop with no area (an inverted frame, or one wholly off the picture)
  // would leave an empty picture that still counts as shown.
  if (region.Width() <= 0 || region.Height() <= 0) return;

  const PictureStep step(*this);
  DrawCropFrame(clWhite);
  TakeSnapshot();
  // The cut shows the crop of the working copy's pixels without copying
  // them: the snapshot keeps those pixels anyway, and the first edit of the
  // cut writes a store of its own.
  TBitmap cut;
  cut.AssignRect(*source, region);
  ShowPicture(cut, PictureChange::kEdit);

  Image4->SetHeight(Image1->Height());
  Image4->SetWidth(Image1->Width());
  // One size change keeps the same pixels as the width, then the height.
  Image4->Picture().Bitmap().SetSize(cut.Width(), cut.Height());
  trim::CropWriter::Forget(*this);
  RadioGroup2->SetItemIndex(-1);
}

void TForm1::SpeedButton6Click(void* /*Sender*/) {
  if (!HasSnapshot()) return;
  const PictureStep step(*this);
  // Works without a shown picture too: the snapshot goes into the empty slots.
  Label14->SetCaption(trim::kCropSizePrefix);
  RestoreSnapshot();
  const TBitmap& snapshot = Image5->Picture().Bitmap();
  trim::PaintWhite(Image4->Picture().Bitmap(), snapshot.Width(), snapshot.Height());
  trim::CropWriter::Unframe(*this);
  // Brought back into a window emptied on this tab: the tab is entered
  // afresh, overlay and all.
  if (TabSheet2->Visible() && !Image4->Visible()) EnterTrimmingTab();
}

}  // namespace lumikado
