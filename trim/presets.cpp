// Aspect-ratio presets and the crop size at full resolution.
#include "platform/sysutils.h"
#include "trim/crop_writer.h"
#include "trim/overlay.h"

namespace lumikado {

void TForm1::RadioGroup2Click(void* /*Sender*/) {
  // Without a picture there is nothing to frame and no scale to measure with;
  // without the overlay on screen (the focus left the page) a frame would be
  // drawn where nobody sees it.
  if (!PictureShown() || !Image4->Visible()) return;
  // Erased even when all four edges are 0: a resize before any choice draws
  // the handles around the origin, and they must not stay behind.
  DrawCropFrame(clWhite);
  const int i = RadioGroup2->ItemIndex();
  trim::CropWriter::SetScale(*this, trim::ViewScale(*this));
  if (i >= 0 && i < trim::kPresetCount) {
    // The frame lies on the view, where the user sees and grabs it, and its
    // crop fits the picture: label and trim then name and cut the same.
    const TBitmap& picture = *Image1->Picture().Graphic();
    const trim::Preset p =
        trim::FittedPresetFrame(i, Extent{Image4->Width(), Image4->Height()},
                                Extent{picture.Width(), picture.Height()}, crop.bai());
    trim::CropWriter::SetFrame(*this, p.frame);
    trim::CropWriter::SetRatio(*this, p.ratio);
  }
  DrawCropFrame(clYellow);
  ShowCropSize();
}

void TForm1::ShowCropSize() {
  // Before any preset was chosen there is no ratio to cut the size down to.
  const std::optional<Extent> named =
      trim::CropSize(crop.x2() - crop.x1(), crop.bai(), trim::RatioOf(*this));
  // The label names the frame drawn, and the trim cuts only what it names.
  trim::CropWriter::SetCropSize(*this, named);
  if (!named) {
    Label14->SetCaption(trim::kCropSizePrefix);
    return;
  }
  Label14->SetCaption(
      texts::Format(texts::kCropSize, {IntToStr(crop.trix()), IntToStr(crop.triy())}));
}

}  // namespace lumikado
