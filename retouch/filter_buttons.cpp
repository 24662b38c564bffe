// Sharpen and blur on the adjust tab.
#include "app/form1.h"
#include "imaging/convolve.h"
#include "retouch/edit_work.h"

namespace lumikado {

namespace {

// The filter reads the view's pixels and makes a new store, which the view
// then takes over without a copy. The filtered picture becomes the working
// copy, and the sliders go back to 0, which redraws the view from it. A
// large picture is filtered as long work, showing a look at the result
// meanwhile; stopped, it leaves everything as it was.
void FilterView(TForm1& f, const TKernel3x3& kernel, uint8_t divisor) {
  // Without a picture there is nothing to filter; asking the view for its
  // bitmap would leave an empty one that counts as shown.
  const TBitmap* shown = f.Image1->Picture().Graphic();
  if (!shown || shown->Empty()) return;
  TBusyCursor busy;
  const PictureStep step(f);
  HBITMAP filtered;
  {
    const TBitmap source = *shown;  // shares the view's pixels, which stay unwritten
    const int64_t pixels = int64_t{source.Width()} * source.Height();
    const TPicturePreview preview =
        IsLongEdit(pixels) ? ConvolvePreview(source, kernel, divisor, 0) : TPicturePreview{};
    RunPixelEdit(*f.Image1, pixels, &preview, [&](TProgress& progress) {
      filtered = Convolve3x3(source.Handle(), kernel, divisor, 0, simd::Best(), &progress);
    });
  }
  TBitmap& view = f.Image1->Picture().Bitmap();
  view.SetHandle(std::move(filtered));
  f.Image3->Picture().Assign(&view);
  f.MarkEdited();
  f.ResetSliders();
}

}  // namespace

void TForm1::SpeedButton12Click(void* /*Sender*/) { FilterView(*this, kSharpenKernel, 16); }

void TForm1::SpeedButton13Click(void* /*Sender*/) { FilterView(*this, kBlurKernel, 9); }

}  // namespace lumikado
