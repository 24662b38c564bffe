/*
 * Gives the window's components their event rules without drawing anything. Methods standing for
 * the user's actions decide whether a handler runs and in what order, while the program's setters
 * change state silently or raise only on a real change. Repaints, timers and dialogs go through
 * Application->Services(). A TImage hears its TPicture's changes through OnChange and keeps
 * versions and a preview for the front end.
 */
#include "platform/controls.h"

#include <algorithm>

#include "platform/form.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"

namespace lumikado {

// ---- TControl ----

TControl::TControl(TForm* form, TControl* parent, std::string name, TControlKind kind)
    : form_(form), parent_(parent), name_(std::move(name)), kind_(kind) {}

bool TControl::IsInside(const TControl* ancestor) const {
  for (const TControl* c = this; c; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

// Each call takes the form's next counter value, so the control brought forward last has the
// highest ZOrder.
void TControl::BringToFront() { z_order_ = form_->next_z_++; }

void TControl::Refresh() {
  if (Application) Application->Services().Repaint(this);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

// ---- TPicture ----

TBitmap& TPicture::Bitmap() {
  // The new bitmap's changes are forwarded to the picture's OnChange; Changed runs once here
  // because the picture went from empty to holding a bitmap.
  if (!bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->OnChange = [this] { Changed(); };
    Changed();
  }
  return *bitmap_;
}

void TPicture::Assign(const TBitmap* source) {
  if (!source) {
    if (!bitmap_) return;
    bitmap_.reset();
    Changed();
    return;
  }
  // Assigning the picture's own bitmap does nothing, so no copy is made from a bitmap about to be
  // replaced.
  if (source == bitmap_.get()) return;
  auto copy = std::make_unique<TBitmap>(*source);
  copy->OnChange = [this] { Changed(); };
  bitmap_ = std::move(copy);
  Changed();
}

// ---- TImage ----

TImage::TImage(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::Image) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
  // Every change, clearing included, bumps the version and drops the preview, which ends with any
  // change of the picture.
  ++picture_version_;
  EndPreview();
  if (auto_size_) {
    const TBitmap* g = picture_.Graphic();
    if (g && g->Width() > 0 && g->Height() > 0) {
      TControl::SetWidth(g->Width());
      TControl::SetHeight(g->Height());
    }
  }
}

void TImage::SetPreview(TPicturePreview preview) {
  preview_ = std::move(preview);
  ++preview_version_;
}

void TImage::EndPreview() {
  if (!preview_) return;
  preview_.reset();
  ++preview_version_;
}

void TImage::SetAutoSize(bool v) {
  auto_size_ = v;
  // Turning auto-size on resizes to the picture at once and also counts as a picture change;
  // turning it off keeps the current size.
  if (v) PictureChanged();
}

void TImage::SetWidth(int32_t v) {
  // While auto-sized the requested size is ignored: the slot takes the graphic's size, or 0 when
  // empty.
  if (auto_size_) {
    const TBitmap* g = picture_.Graphic();
    v = g ? g->Width() : 0;
  }
  TControl::SetWidth(v);
}

void TImage::SetHeight(int32_t v) {
  if (auto_size_) {
    const TBitmap* g = picture_.Graphic();
    v = g ? g->Height() : 0;
  }
  TControl::SetHeight(v);
}

TCanvas& TImage::Canvas() {
  if (picture_.Empty()) {
    TBitmap blank(std::max(Width(), 0), std::max(Height(), 0));
    picture_.Assign(&blank);
  }
  return picture_.Bitmap().Canvas();
}

void TImage::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (Showing() && OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TImage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (Showing() && OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TImage::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (Showing() && OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TImage::DblClick() {
  if (Showing() && OnDblClick) OnDblClick(this);
}

// ---- simple controls ----

TSpeedButton::TSpeedButton(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::SpeedButton) {}

void TSpeedButton::Click() {
  if (Enabled() && Showing() && OnClick) OnClick(this);
}

TLabel::TLabel(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::Label) {}

TEdit::TEdit(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::Edit) {}

void TEdit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  if (OnChange) OnChange(this);
}

void TEdit::KeyPress(char16_t key) {
  // With everything selected, a character and backspace both start from empty text; the selection
  // ends either way, even for a key that is then ignored.
  std::string next = all_selected_ ? std::string() : text_;
  bool had_selection = all_selected_;
  all_selected_ = false;
  if (key == u'\b') {
    if (!had_selection && !next.empty()) {
      // Drop the last UTF-8 character.
      size_t i = next.size() - 1;
      while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80) --i;
      next.erase(i);
    }
  } else if (key >= 0x20) {
    std::u16string one(1, key);
    next += Utf16ToUtf8(one);
  } else {
    return;  // other control characters do not reach a single-line field
  }
  // SetText raises OnChange only if the result differs, so backspace on empty text raises nothing.
  SetText(next);
}

TRadioGroup::TRadioGroup(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::RadioGroup) {}

void TRadioGroup::UserSelect(int i) {
  if (i < 0 || i >= static_cast<int>(Items.size()) || i == item_index_) return;
  item_index_ = i;
  if (OnClick) OnClick(this);
}

TCheckBox::TCheckBox(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::CheckBox) {}

void TCheckBox::Click() {
  if (!Enabled() || !Showing()) return;
  checked_ = !checked_;
  if (OnClick) OnClick(this);
}

TTrackBar::TTrackBar(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::TrackBar) {}

void TTrackBar::SetPosition(int p) {
  p = std::clamp(p, Min, Max);
  if (p == position_) return;
  position_ = p;
  if (OnChange) OnChange(this);
}

void TTrackBar::UserMove(int p) {
  const int before = position_;
  by_user_ = true;
  try {
    SetPosition(p);
  } catch (const EAbort&) {
    by_user_ = false;
    // Restored directly, not through SetPosition, so the undo raises no OnChange.
    position_ = before;
    throw;
  } catch (...) {
    by_user_ = false;
    throw;
  }
  by_user_ = false;
}

void TTrackBar::Track(int p) {
  p = std::clamp(p, Min, Max);
  if (tracking_ && p == thumb_) return;
  // The first Track of a drag raises OnTrack only if the thumb left the position: at position 3,
  // Track(3) starts tracking silently, then Track(4) raises.
  const bool moved = tracking_ || p != position_;
  tracking_ = true;
  thumb_ = p;
  if (moved && OnTrack) OnTrack(this);
}

void TTrackBar::EndTrack(int p) {
  // Cleared before UserMove, so OnChange and the closing OnTrack both see Tracking() false and
  // Thumb() equal to the position.
  const bool dragged = tracking_;
  tracking_ = false;
  try {
    UserMove(p);
  } catch (...) {
    // The closing OnTrack is raised whether the move succeeded or was aborted.
    if (dragged && OnTrack) OnTrack(this);
    throw;
  }
  if (dragged && OnTrack) OnTrack(this);
}

TTabSheet::TTabSheet(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::TabSheet) {}

TPageControl::TPageControl(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::PageControl) {}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page == active_) return;
  active_ = page;
  for (TTabSheet* p : Pages) p->SetVisible(p == page);
}

void TPageControl::UserPick(TTabSheet* page) {
  if (!page || page == active_) return;
  TControl* focus = Form()->ActiveControl();
  // Focus on a control inside the page being left moves to the strip and fires that page's OnExit;
  // focus outside the page control also moves to the strip, but no page was left, so nothing
  // fires.
  if (active_ && focus && focus != active_ && focus->IsInside(active_)) {
    Form()->SetFocus(this);
    if (active_->OnExit) active_->OnExit(active_);
  } else if (!focus || !focus->IsInside(this)) {
    Form()->SetFocus(this);
  }
  SetActivePage(page);
  if (OnChange) OnChange(this);
}

TTimer::TTimer(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::Timer) {
  SetVisible(false);
}

void TTimer::SetEnabled(bool on) {
  // Only a real change reaches the services, so enabling an enabled timer does not restart its
  // interval.
  if (on == timer_enabled_) return;
  timer_enabled_ = on;
  if (!Application) return;
  if (on) {
    Application->Services().StartTimer(this);
  } else {
    Application->Services().StopTimer(this);
  }
}

void TTimer::Fire() {
  if (timer_enabled_ && OnTimer) OnTimer(this);
}

TOpenPictureDialog::TOpenPictureDialog(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::OpenDialog) {
  SetVisible(false);
}

bool TOpenPictureDialog::Execute() {
  auto chosen = Application->Services().OpenDialog(Filter, FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

TSavePictureDialog::TSavePictureDialog(TForm* form, TControl* parent, std::string name)
    : TControl(form, parent, std::move(name), TControlKind::SaveDialog) {
  SetVisible(false);
}

bool TSavePictureDialog::Execute() {
  auto chosen = Application->Services().SaveDialog(Filter, FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace lumikado
