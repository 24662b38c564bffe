// View modes (fitted or actual size) and panning the view with the mouse.
#include "app/form1.h"
#include "app/layout.h"

namespace lumikado {

namespace {
// The mode button's caption is the mode: it offers the other one.
const char* const kOfferActualSize = "実寸表示";
const char* const kOfferFit = "ウインドウ枠に合わせる";
using layout::kTabBand;
}  // namespace

// Fit mode, sized from the working copy's full-resolution size.
static void FitWithPictureSize(TForm1& f) {
  f.FitToWindow(f.Image3->Width(), f.Image3->Height(), true);
  f.SpeedButton14->SetCaption(kOfferActualSize);
}

void TForm1::SpeedButton14Click(void* /*Sender*/) {
  if (SpeedButton14->Caption() == kOfferActualSize) {
    Image1->SetHeight(Image3->Height());
    Image1->SetWidth(Image3->Width());
    Image1->SetTop(kTabBand + (ClientHeight() - kTabBand - Image1->Height()) / 2);
    Image1->SetLeft((ClientWidth() - Image1->Width()) / 2);
    SpeedButton14->SetCaption(kOfferFit);
  } else {
    FitWithPictureSize(*this);
  }
}

void TForm1::hyouji() {
  if (SpeedButton14->Caption() == kOfferFit) FitWithPictureSize(*this);
}

void TForm1::Image1MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState Shift,
                             int32_t X, int32_t Y) {
  if (!Shift.Left) return;
  if (ClientHeight() - kTabBand < Image1->Height() || ClientWidth() < Image1->Width()) {
    moused = true;
    trix = X;
    triy = Y;
  }
}

void TForm1::Image1MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (!moused) return;
  Image1->SetLeft(Image1->Left() + X - trix);
  Image1->SetTop(Image1->Top() + Y - triy);
  if (Image1->Top() > kTabBand) Image1->SetTop(kTabBand);
  if (Image1->Top() < ClientHeight() - Image1->Height())
    Image1->SetTop(ClientHeight() - Image1->Height());
  if (Image1->Left() > 0) Image1->SetLeft(0);
  if (Image1->Left() < ClientWidth() - Image1->Width())
    Image1->SetLeft(ClientWidth() - Image1->Width());
}

void TForm1::Image1MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {
  moused = false;
}

}  // namespace lumikado
