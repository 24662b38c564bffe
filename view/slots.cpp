// Picture slots: the one routine that replaces the picture shown, fitting the
// view below the tab strip, the undo snapshot and the two-pass clear.
#include <filesystem>

#include "app/form1.h"
#include "app/layout.h"
#include "app/texts.h"
#include "rules/placement.h"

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

void TForm1::ShowPicture(const TBitmap& picture, PictureChange change) {
  const int32_t W = picture.Width(), H = picture.Height();
  // The slots share the pixels until one of them is written.
  Image1->Picture().Assign(&picture);
  Image3->Picture().Assign(&picture);
  // Every picture is shown fitted, at the corner of the picture area: a view
  // left elsewhere by an earlier placement would be refitted away from it.
  FitToWindow(W, H, true);
  SetViewMode(ViewMode::kFitted);
  moused = false;  // a pan of the picture before ends with it
  // Only a picture just opened is its file as it is.
  changed = change != PictureChange::kOpened;
  NameFileInCaption();
  if (change == PictureChange::kEdit) return;

  Image2->Picture().Assign(&picture);
  Image2->SetWidth(W);
  Image2->SetHeight(H);
  Image3->SetWidth(W);
  Image3->SetHeight(H);
  // The snapshot belongs to the picture it was taken from.
  EndSnapshot();
  EnterShownTab();
}

void TForm1::NameFileInCaption() {
  if (PictureShown() && !origin.empty()) {
    Caption = texts::Format(texts::kWindowCaptionWithFile,
                            {std::filesystem::path(origin).filename().string()});
  } else {
    Caption = texts::kWindowCaption;
  }
}

void TForm1::TakeSnapshot() {
  // The snapshot shares the view's pixels; whatever writes the view next
  // writes a store of its own.
  Image5->Picture().Assign(Image1->Picture().Graphic());
  SpeedButton4->SetEnabled(true);
  SpeedButton6->SetEnabled(true);
}

void TForm1::EndSnapshot() {
  Image5->Picture().Clear();
  SpeedButton4->SetEnabled(false);
  SpeedButton6->SetEnabled(false);
}

bool TForm1::HasSnapshot() const { return Image5->HoldsGraphic(); }

// Empties the view, the loaded copy, the working copy and the overlay, then
// returns both sliders to 0 (each change redraws through bricon).
static void EmptySlotsAndResetSliders(TForm1& f) {
  for (TImage* slot : {f.Image1, f.Image2, f.Image3, f.Image4}) slot->Picture().Clear();
  f.metadata = {};
  f.NameFileInCaption();
  f.TrackBar1->SetPosition(0);
  f.TrackBar2->SetPosition(0);
}

void TForm1::ClearPictures() {
  EmptySlotsAndResetSliders(*this);
  moused = false;
  // Nothing is left to frame: the overlay goes with the picture.
  LeaveTrimmingTab();
  Timer1->SetEnabled(true);
}

void TForm1::SpeedButton7Click(void* /*Sender*/) { ClearPictures(); }

void TForm1::Timer1Timer(void* /*Sender*/) {
  Timer1->SetEnabled(false);
  EmptySlotsAndResetSliders(*this);
  LeaveTrimmingTab();
}

}  // namespace lumikado
