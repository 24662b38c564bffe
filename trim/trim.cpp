// Cutting the picture to the crop frame at full resolution, and its undo.
#include <algorithm>

#include "platform/sysutils.h"
#include "trim/overlay.h"

namespace lumikado {

namespace {

// A view coordinate at full resolution: Round(full x v / view).
int64_t ToFull(int32_t full, int32_t v, int32_t view) {
  if (view <= 0) return 0;
  return Round(static_cast<double>(Mul32(full, v)) / view);
}

// One axis of the crop in working-copy pixels. An inverted frame gives a
// negative length and covers the span before its start. A span that fits is
// moved inside, so the size shown in Label14 is kept; a longer one is cut to
// the part inside. Either way only the working copy's pixels are read.
void FitSpan(int64_t& start, int64_t& length, int64_t limit) {
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (length <= limit) {
    start = std::clamp<int64_t>(start, 0, limit - length);
    return;
  }
  const int64_t end = std::min(start + length, limit);
  start = std::clamp<int64_t>(start, 0, limit);
  length = std::max<int64_t>(end - start, 0);
}

}  // namespace

void TForm1::SpeedButton5Click(void* /*Sender*/) {
  if (!PictureShown()) return;  // nothing to cut
  DrawCropFrame(clWhite);
  // The snapshot shares the view's pixels; the view gets a new store below.
  Image5->Picture().Assign(Image1->Picture().Graphic());
  SpeedButton4->SetEnabled(true);
  SpeedButton6->SetEnabled(true);

  // The working copy's own bitmap sets the scale and the bounds: its slot has
  // the same size whenever it holds pixels.
  TBitmap none;
  TBitmap* source = Image3->Picture().Graphic();
  if (!source) source = &none;
  int64_t left = ToFull(source->Width(), x1, Image1->Width());
  int64_t top = ToFull(source->Height(), y1, Image1->Height());
  int64_t width = trix, height = triy;
  FitSpan(left, width, source->Width());
  FitSpan(top, height, source->Height());
  if (width == 0 || height == 0) width = height = 0;  // nothing inside: the empty picture

  // The copy writes every pixel of the cut, so its store starts unfilled.
  TBitmap cut;
  cut.AllocateUninitialized(static_cast<int32_t>(width), static_cast<int32_t>(height));
  cut.Canvas().CopyRect(
      cut.Canvas().ClipRect(), source->Canvas(),
      TRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)});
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
}

}  // namespace lumikado
