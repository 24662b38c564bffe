// Picture slots: the one routine that replaces the picture shown, fitting the
// view below the tab strip, the undo snapshot and the two-pass clear.
#include <filesystem>
#include <optional>

#include "app/form1.h"
#include "app/layout.h"
#include "app/texts.h"
#include "rules/placement.h"

namespace lumikado {

namespace {
using layout::kTabBand;
}  // namespace

// The one writer of the view's fields (ViewFields), defined here alone.
struct view::FieldsWriter {
  static void SetChanged(TForm1& form, bool changed) { form.view_fields.changed_ = changed; }
};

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
  view::FieldsWriter::SetChanged(*this, change != PictureChange::kOpened);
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

void TForm1::MarkEdited() { view::FieldsWriter::SetChanged(*this, true); }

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

void TForm1::RestoreSnapshot() {
  const TBitmap& snapshot = Image5->Picture().Bitmap();
  ShowPicture(snapshot, PictureChange::kEdit);
  Image4->SetHeight(Image1->Height());
  Image4->SetWidth(Image1->Width());
  RadioGroup2->SetItemIndex(-1);
  SpeedButton4->SetEnabled(false);
  SpeedButton6->SetEnabled(false);
}

// Empties the view, the loaded copy, the working copy and the overlay, then
// returns both sliders to 0 (each change redraws through bricon).
static void EmptySlotsAndResetSliders(TForm1& f) {
  for (TImage* slot : {f.Image1, f.Image2, f.Image3, f.Image4}) slot->Picture().Clear();
  f.metadata = {};
  f.NameFileInCaption();
  f.ResetSliders();
}

void TForm1::ClearPictures() {
  const PictureStep step(*this);
  // What was read ahead stays: after a save or 削除 the user goes on to the
  // next photo of the same folder (last_opened stays too).
  EmptySlotsAndResetSliders(*this);
  moused = false;
  // Nothing is left to frame: the overlay goes with the picture.
  LeaveTrimmingTab();
  Timer1->SetEnabled(true);
}

void TForm1::SpeedButton7Click(void* /*Sender*/) { ClearPictures(); }

void TForm1::Timer1Timer(void* /*Sender*/) {
  Timer1->SetEnabled(false);
  // Empty already, unless a paste came in between: then the paste goes.
  const PictureStep step(*this);
  EmptySlotsAndResetSliders(*this);
  LeaveTrimmingTab();
}

// ---- the slots as part of the picture's value ----

namespace {

bool SameSlot(const std::optional<TBitmap>& a, const std::optional<TBitmap>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->Handle() == b->Handle();
}

std::optional<TBitmap> SlotGraphic(const TImage* slot) {
  const TBitmap* graphic = slot->Picture().Graphic();
  if (!graphic) return std::nullopt;
  return *graphic;  // shares the pixels until one of the two writes
}

void PutSlot(TImage* slot, const std::optional<TBitmap>& graphic) {
  if (graphic) {
    slot->Picture().Assign(&*graphic);
  } else {
    slot->Picture().Clear();
  }
}

}  // namespace

bool SlotsPart::operator==(const SlotsPart& other) const {
  return SameSlot(view_, other.view_) && SameSlot(loaded_, other.loaded_) &&
         SameSlot(work_, other.work_) && SameSlot(snapshot_, other.snapshot_) &&
         undo_enabled_ == other.undo_enabled_ && changed_ == other.changed_ &&
         shown_dropped_ == other.shown_dropped_;
}

void SlotsPart::AddStores(StoreList& stores) const {
  for (const std::optional<TBitmap>* slot : {&view_, &loaded_, &work_, &snapshot_}) {
    if (*slot && (*slot)->Handle()) stores.push_back((*slot)->Handle().get());
  }
}

bool SlotsPart::CanStandIn() const {
  return !shown_dropped_ && view_ && work_ && view_->SharesPixelsWith(*work_);
}

void SlotsPart::DropShown() {
  view_.reset();
  work_.reset();
  shown_dropped_ = true;
}

void SlotsPart::RestoreShown(const TBitmap& shown) {
  view_ = shown;
  work_ = shown;
  shown_dropped_ = false;
}

SlotsPart view::SlotsOwner::Keep(const TForm1& form) {
  SlotsPart part;
  part.view_ = SlotGraphic(form.Image1);
  part.loaded_ = SlotGraphic(form.Image2);
  part.work_ = SlotGraphic(form.Image3);
  part.snapshot_ = SlotGraphic(form.Image5);
  part.undo_enabled_ = form.SpeedButton4->Enabled();
  part.changed_ = form.view_fields.changed();
  return part;
}

void view::SlotsOwner::Put(TForm1& form, const SlotsPart& part) {
  PutSlot(form.Image1, part.view_);
  PutSlot(form.Image2, part.loaded_);
  PutSlot(form.Image3, part.work_);
  PutSlot(form.Image5, part.snapshot_);
  for (TImage* slot : {form.Image2, form.Image3}) {
    if (const TBitmap* graphic = slot->Picture().Graphic()) {
      slot->SetWidth(graphic->Width());
      slot->SetHeight(graphic->Height());
    }
  }
  form.SpeedButton4->SetEnabled(part.undo_enabled_);
  form.SpeedButton6->SetEnabled(part.undo_enabled_);
  view::FieldsWriter::SetChanged(form, part.changed_);
  form.moused = false;
  if (part.view_) {
    form.FitToWindow(part.view_->Width(), part.view_->Height(), true);
    form.SetViewMode(ViewMode::kFitted);
  }
}

}  // namespace lumikado
