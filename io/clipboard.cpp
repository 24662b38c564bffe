// Cut, copy and paste by the edit tab's buttons and by Ctrl+X, Ctrl+C,
// Ctrl+V; the keys PageUp and PageDown.
#include "app/form1.h"
#include "app/texts.h"

namespace lumikado {

namespace {

using texts::kNoPictureOnClipboard;

// The view's full-resolution bitmap goes to the clipboard, with its colour
// profile; with no picture the clipboard is left empty.
void CopyView(const TForm1& form) {
  const TBitmap* shown = form.Image1->Picture().Graphic();
  Application->Services().ClipboardSetBitmap(shown && !shown->Empty() ? shown : nullptr,
                                             form.metadata.icc);
}

}  // namespace

void TForm1::SpeedButton9Click(void* /*Sender*/) {
  CopyView(*this);  // a clipboard that cannot be opened stops the cut here
  ClearPictures();
}

void TForm1::SpeedButton10Click(void* /*Sender*/) { CopyView(*this); }

void TForm1::SpeedButton11Click(void* /*Sender*/) {
  if (!Application->Services().ClipboardHasBitmap()) {
    ShowMessage(kNoPictureOnClipboard);
    return;
  }
  const TBitmap pasted = Application->Services().ClipboardGetBitmap();
  const PictureStep step(*this);
  // The pasted picture has no folder to walk.
  read_ahead.Stop();
  origin.clear();  // it came from no file: 上書き保存 asks before replacing one
  metadata = {};   // it says nothing of any photo; its colours are the clipboard's
  ShowPicture(pasted, PictureChange::kPasted);
}

// Key is left as it came: the focused control then handles the same key in
// its own way (an edit field copies, cuts or pastes its text).
void TForm1::FormKeyDown(void* Sender, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_PRIOR || Key == VK_NEXT) {
    // A slider with the focus moves by its page keys; there they are not
    // the neighbour buttons'.
    const bool plain = !Shift.Ctrl && !Shift.Alt && !Shift.Shift;
    const TControl* focus = ActiveControl();
    const bool slider = focus && focus->Kind() == TControlKind::TrackBar && focus->Showing();
    if (plain && !slider) OpenNeighbour(Key == VK_PRIOR ? -1 : 1);
    return;
  }
  if (!Shift.Ctrl) return;
  // The history's keys, except in a size field, where they act on its text.
  const TControl* focus = ActiveControl();
  const bool in_field = focus && focus->Kind() == TControlKind::Edit && focus->Showing();
  if (!in_field && Key == VK_Z && !Shift.Shift) SpeedButton19Click(Sender);
  if (!in_field && (Key == VK_Y || (Key == VK_Z && Shift.Shift))) SpeedButton20Click(Sender);
  // The key paste stays silent when there is nothing to paste.
  if (Key == VK_V && Application->Services().ClipboardHasBitmap()) SpeedButton11Click(Sender);
  if (Key == VK_C) SpeedButton10Click(Sender);
  if (Key == VK_X) SpeedButton9Click(Sender);
}

}  // namespace lumikado
