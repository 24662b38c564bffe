// The adjust tab and its two sliders.
#include <utility>

#include "app/form1.h"
#include "app/texts.h"
#include "imaging/adjust.h"
#include "platform/sysutils.h"
#include "retouch/edit_work.h"

namespace lumikado {

namespace {
const char* const kBrightnessLabel = texts::kBrightness;
const char* const kContrastLabel = texts::kContrast;

void ShowPositions(TForm1& f, int32_t t, int32_t c) {
  f.Label1->SetCaption(kBrightnessLabel + IntToStr(t));
  f.Label2->SetCaption(kContrastLabel + IntToStr(c));
}
}  // namespace

void TForm1::EnterAdjustTab() {
  const TBitmap* shown = Image1->Picture().Graphic();
  Image3->Picture().Assign(shown);
  Image3->SetWidth(shown->Width());
  Image3->SetHeight(shown->Height());
  // The sliders' effect is now in the working copy, and stays when they go
  // back to 0: the picture is no longer its file.
  if (TrackBar1->Position() != 0 || TrackBar2->Position() != 0) MarkEdited();
  ShowPositions(*this, TrackBar1->Position(), TrackBar2->Position());
}

void TForm1::bricon() {
  const int32_t t = TrackBar1->Position(), c = TrackBar2->Position();
  const std::string shown_before[2] = {Label1->Caption(), Label2->Caption()};
  ShowPositions(*this, t, c);
  // Without a working copy (the picture was cut or deleted) there is nothing
  // to draw from: drawing anyway would leave a blank picture that counts as
  // shown and blocks the next one.
  const TBitmap* work = Image3->Picture().Graphic();
  if (!work || work->Empty()) return;
  Image1->Canvas();
  const TBitmap& view = Image1->Picture().Bitmap();
  const int64_t pixels = int64_t{work->Width()} * work->Height();
  const bool same_size = view.Width() == work->Width() && view.Height() == work->Height();
  if (!IsLongEdit(pixels) || !same_size) {
    AdjustView(Image1->Picture().Bitmap(), *work, t, c);
    Image1->EndPreview();
    Image1->Refresh();
    return;
  }
  if (t == 0 && c == 0) {
    Image1->Picture().Assign(work);  // the working copy itself, its pixels shared
    Image1->Refresh();
    return;
  }
  // A large picture is adjusted as long work into a store of its own, so
  // that the view stays as it was if the user stops it; meanwhile the view
  // shows a look at the result. Only the user's own move of a slider can be
  // stopped: a reset on the way of another handler runs to its end.
  const bool stoppable = TrackBar1->MovedByUser() || TrackBar2->MovedByUser();
  const TBitmap source = *work;
  TBitmap adjusted;
  const TPicturePreview preview = AdjustPreview(source, t, c);
  try {
    RunPixelEdit(*Image1, pixels, &preview, [&](TProgress& progress) {
      if (!stoppable) progress.EndOfCancel();
      adjusted = AdjustedCopy(source, t, c, &progress);
    });
  } catch (const EAbort&) {
    Label1->SetCaption(shown_before[0]);
    Label2->SetCaption(shown_before[1]);
    throw;
  }
  Image1->Picture().Assign(&adjusted);
  Image1->Refresh();
}

void TForm1::ResetSliders() {
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

SlidersPart retouch::SlidersOwner::Keep(const TForm1& form) {
  SlidersPart part;
  part.brightness_ = form.TrackBar1->Position();
  part.contrast_ = form.TrackBar2->Position();
  return part;
}

void retouch::SlidersOwner::Put(TForm1& form, const SlidersPart& part) {
  for (auto [bar, position] :
       {std::pair{form.TrackBar1, part.brightness_}, std::pair{form.TrackBar2, part.contrast_}}) {
    const TNotifyEvent redraw = std::move(bar->OnChange);
    bar->SetPosition(position);
    bar->OnChange = redraw;
  }
  ShowPositions(form, part.brightness_, part.contrast_);
}

void TForm1::TrackBar1Change(void* /*Sender*/) {
  bricon();
  ShowHistory();
}

void TForm1::TrackBar2Change(void* /*Sender*/) {
  bricon();
  ShowHistory();
}

// While the user drags a thumb, the labels and the view follow it at once:
// the view shows a look at the adjusted working copy, and the picture itself
// is redrawn when the thumb is let go.
void TForm1::TrackBarTrack(void* /*Sender*/) {
  ShowPositions(*this, TrackBar1->Thumb(), TrackBar2->Thumb());
  const TBitmap* work = Image3->Picture().Graphic();
  const bool dragging = TrackBar1->Tracking() || TrackBar2->Tracking();
  if (dragging && work && !work->Empty() && Image1->HoldsGraphic()) {
    Image1->SetPreview(AdjustPreview(*work, TrackBar1->Thumb(), TrackBar2->Thumb()));
  } else if (Image1->Preview()) {
    Image1->EndPreview();
  } else {
    return;
  }
  Image1->Refresh();
}

}  // namespace lumikado
