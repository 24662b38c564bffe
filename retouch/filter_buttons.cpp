// Sharpen and blur on the adjust tab.
#include "app/form1.h"
#include "imaging/convolve.h"

namespace lumikado {

namespace {

// The view's pixel store goes through the filter and back without a copy.
// The filtered picture becomes the working copy, and the sliders go back to
// 0, which redraws the view from it.
void FilterView(TForm1& f, const TKernel3x3& kernel, uint8_t divisor) {
  // Without a picture there is nothing to filter; asking the view for its
  // bitmap would leave an empty one that counts as shown.
  const TBitmap* shown = f.Image1->Picture().Graphic();
  if (!shown || shown->Empty()) return;
  TBusyCursor busy;
  TBitmap& view = f.Image1->Picture().Bitmap();
  view.SetHandle(Convolve3x3(view.ReleaseHandle(), kernel, divisor, 0));
  f.Image3->Picture().Assign(&view);
  f.MarkEdited();
  f.TrackBar1->SetPosition(0);
  f.TrackBar2->SetPosition(0);
}

}  // namespace

void TForm1::SpeedButton12Click(void* /*Sender*/) { FilterView(*this, kSharpenKernel, 16); }

void TForm1::SpeedButton13Click(void* /*Sender*/) { FilterView(*this, kBlurKernel, 9); }

}  // namespace lumikado
