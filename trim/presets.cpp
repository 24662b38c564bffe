// Aspect-ratio presets and the crop size at full resolution.
#include "platform/sysutils.h"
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
  bai = trim::ViewScale(*this);
  if (i >= 0 && i < trim::kPresetCount) {
    // The frame lies on the view, where the user sees and grabs it, and its
    // crop fits the picture: label and trim then name and cut the same.
    const TBitmap& picture = *Image1->Picture().Graphic();
    const trim::Preset p = trim::FittedPresetFrame(i, Extent{Image4->Width(), Image4->Height()},
                                                   Extent{picture.Width(), picture.Height()}, bai);
    trim::SetFrame(*this, p.frame);
    wx = p.ratio.wx;
    hy = p.ratio.hy;
  }
  DrawCropFrame(clYellow);
  ShowCropSize();
}

void TForm1::ShowCropSize() {
  // Before any preset was chosen there is no ratio to cut the size down to.
  const std::optional<Extent> crop = trim::CropSize(x2 - x1, bai, trim::RatioOf(*this));
  // The label names the frame drawn, and the trim cuts only what it names.
  framed = crop.has_value();
  if (!crop) {
    Label14->SetCaption(trim::kCropSizePrefix);
    return;
  }
  trix = crop->width;
  triy = crop->height;
  Label14->SetCaption(texts::Format(texts::kCropSize, {IntToStr(trix), IntToStr(triy)}));
}

}  // namespace lumikado
