// The adjust tab and its two sliders.
#include "app/form1.h"
#include "app/texts.h"
#include "imaging/adjust.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
const char* const kBrightnessLabel = texts::kBrightness;
const char* const kContrastLabel = texts::kContrast;
}  // namespace

void TForm1::EnterAdjustTab() {
  const TBitmap* shown = Image1->Picture().Graphic();
  Image3->Picture().Assign(shown);
  Image3->SetWidth(shown->Width());
  Image3->SetHeight(shown->Height());
  Label1->SetCaption(kBrightnessLabel + IntToStr(TrackBar1->Position()));
  Label2->SetCaption(kContrastLabel + IntToStr(TrackBar2->Position()));
}

void TForm1::bricon() {
  const int32_t t = TrackBar1->Position(), c = TrackBar2->Position();
  Label1->SetCaption(kBrightnessLabel + IntToStr(t));
  Label2->SetCaption(kContrastLabel + IntToStr(c));
  // Without a working copy (the picture was cut or deleted) there is nothing
  // to draw from: drawing anyway would leave a blank picture that counts as
  // shown and blocks the next one.
  const TBitmap* work = Image3->Picture().Graphic();
  if (!work || work->Empty()) return;
  Image1->Canvas();
  AdjustView(Image1->Picture().Bitmap(), *work, t, c);
  Image1->Refresh();
}

void TForm1::TrackBar1Change(void* /*Sender*/) { bricon(); }

void TForm1::TrackBar2Change(void* /*Sender*/) { bricon(); }

}  // namespace lumikado
