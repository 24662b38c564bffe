// View modes (fitted or actual size) and panning the view with the mouse.
#include "app/form1.h"
#include "app/layout.h"
#include "app/texts.h"
#include "rules/placement.h"

namespace lumikado {

namespace {
using layout::kTabBand;

// The client area below the tab strip.
TRect PictureArea(const TForm1& f) { return TRect{0, kTabBand, f.ClientWidth(), f.ClientHeight()}; }
}  // namespace

void TForm1::SetViewMode(ViewMode mode) {
  viewmode = mode;
  SpeedButton14->SetCaption(mode == ViewMode::kFitted ? texts::kOfferActualSize : texts::kOfferFit);
}

// Fit mode, sized from the working copy's full-resolution size.
static void FitWithPictureSize(TForm1& f) {
  f.FitToWindow(f.Image3->Width(), f.Image3->Height(), true);
  f.SetViewMode(ViewMode::kFitted);
}

void TForm1::SpeedButton14Click(void* /*Sender*/) {
  if (viewmode == ViewMode::kFitted) {
    Image1->SetHeight(Image3->Height());
    Image1->SetWidth(Image3->Width());
    const TPoint at =
        view::CentredPlace(Extent{Image1->Width(), Image1->Height()}, PictureArea(*this));
    Image1->SetTop(at.Y);
    Image1->SetLeft(at.X);
    SetViewMode(ViewMode::kActualSize);
  } else {
    FitWithPictureSize(*this);
  }
}

void TForm1::hyouji() {
  if (viewmode == ViewMode::kActualSize) FitWithPictureSize(*this);
}

void TForm1::RefitView() {
  const TBitmap* g = Image1->Picture().Graphic();
  if (!g) return;
  const Extent shown{Image1->Width(), Image1->Height()};
  // A view not at the picture's own size is a fitted one (a picture cleared
  // and brought back by an undo at actual size is shown fitted): it is fitted
  // again at the area's corner, wherever it was left.
  if (viewmode == ViewMode::kFitted || shown != Extent{g->Width(), g->Height()}) {
    FitToWindow(g->Width(), g->Height(), true);
    return;
  }
  const TPoint at =
      view::KeepPanned(TPoint{Image1->Left(), Image1->Top()}, shown, PictureArea(*this));
  Image1->SetLeft(at.X);
  Image1->SetTop(at.Y);
}

void TForm1::Image1MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState Shift,
                             int32_t X, int32_t Y) {
  if (!Shift.Left) return;
  // Every press starts a gesture of its own: one that cannot pan ends any
  // pan an earlier press left without its release.
  const TRect area = PictureArea(*this);
  moused = PictureShown() && (area.Height() < Image1->Height() || area.Width() < Image1->Width());
  if (moused) {
    panx = X;
    pany = Y;
  }
}

void TForm1::Image1MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (!moused) return;
  const TPoint at = view::ClampPan(TPoint{Image1->Left() + X - panx, Image1->Top() + Y - pany},
                                   Extent{Image1->Width(), Image1->Height()}, PictureArea(*this));
  Image1->SetLeft(at.X);
  Image1->SetTop(at.Y);
}

void TForm1::Image1MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {
  moused = false;
}

}  // namespace lumikado
