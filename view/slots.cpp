// Picture slots: fitting the view below the tab strip, and the two-pass clear.
#include "app/form1.h"
#include "app/layout.h"
#include "view/placement.h"

namespace lumikado {

namespace {
using layout::kTabBand;
}  // namespace

void TForm1::FitToWindow(int32_t W, int32_t H, bool place) {
  const Extent v = view::FittedSize(Extent{W, H}, Extent{ClientWidth(), ClientHeight() - kTabBand});
  Image1->SetWidth(v.width);
  Image1->SetHeight(v.height);
  if (place) {
    Image1->SetLeft(0);
    Image1->SetTop(kTabBand);
  }
}

// Empties the view, the loaded copy, the working copy and the overlay, then
// returns both sliders to 0 (each change redraws through bricon).
static void EmptySlotsAndResetSliders(TForm1& f) {
  for (TImage* slot : {f.Image1, f.Image2, f.Image3, f.Image4}) slot->Picture().Clear();
  f.icc.clear();
  f.TrackBar1->SetPosition(0);
  f.TrackBar2->SetPosition(0);
}

void TForm1::ClearPictures() {
  EmptySlotsAndResetSliders(*this);
  Timer1->SetEnabled(true);
}

void TForm1::SpeedButton7Click(void* /*Sender*/) { ClearPictures(); }

void TForm1::Timer1Timer(void* /*Sender*/) {
  Timer1->SetEnabled(false);
  EmptySlotsAndResetSliders(*this);
}

}  // namespace lumikado
