// The window's components as plain objects with the event rules the program
// relies on. Nothing here draws; the front end mirrors these objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace lumikado {

class TForm;
class TTabSheet;

using TNotifyEvent = std::function<void(void* Sender)>;
using TMouseEvent =
    std::function<void(void* Sender, TMouseButton, TShiftState, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(void* Sender, TShiftState, int32_t X, int32_t Y)>;

enum class TControlKind {
  Image,
  SpeedButton,
  Label,
  Edit,
  RadioGroup,
  CheckBox,
  TrackBar,
  PageControl,
  TabSheet,
  Timer,
  OpenDialog,
  SaveDialog,
};

// What every component has: a name, a parent, a place, visibility.
class TControl {
 public:
  TControl(TForm* form, TControl* parent, std::string name, TControlKind kind);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return name_; }
  TControlKind Kind() const { return kind_; }
  TControl* Parent() const { return parent_; }
  TForm* Form() const { return form_; }

  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  virtual int32_t Width() const { return width_; }
  virtual int32_t Height() const { return height_; }
  void SetLeft(int32_t v) { left_ = v; }
  void SetTop(int32_t v) { top_ = v; }
  virtual void SetWidth(int32_t v) { width_ = v; }
  virtual void SetHeight(int32_t v) { height_ = v; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
    SetLeft(l);
    SetTop(t);
    SetWidth(w);
    SetHeight(h);
  }
  TRect BoundsRect() const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()}; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v) { visible_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }

  // Caption of buttons, labels, tabs and radio groups.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c) { caption_ = c; }

  // Character height in pixels of the control's font (the window's 12 when 0).
  int FontHeight() const { return font_height_; }
  void SetFontHeight(int h) { font_height_ = h; }

  // Focusable controls take the keyboard focus when the user clicks them.
  virtual bool CanFocus() const { return false; }
  bool IsInside(const TControl* ancestor) const;

  // Stacking among the window's direct children: later is above.
  int ZOrder() const { return z_order_; }
  void BringToFront();

  // Repaints the control at once.
  void Refresh();

  // Showing: visible and every parent visible.
  bool Showing() const;

 private:
  TForm* form_;
  TControl* parent_;
  std::string name_;
  TControlKind kind_;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  int font_height_ = 0;
  int z_order_ = 0;
  friend class TForm;
};

// Holds one bitmap or nothing.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic, or nullptr while the picture is empty.
  TBitmap* Graphic() const { return bitmap_.get(); }
  bool Empty() const { return !bitmap_; }
  // Asking an empty picture for its bitmap puts an empty 0 x 0 one into it.
  TBitmap& Bitmap();
  // A copy of the source (sharing pixels until written), or empty for nullptr.
  void Assign(const TBitmap* source);
  void Clear() { Assign(nullptr); }

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::unique_ptr<TBitmap> bitmap_;
};

// A picture slot.
class TImage : public TControl {
 public:
  TImage(TForm* form, TControl* parent, std::string name);
  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  bool HoldsGraphic() const { return !picture_.Empty(); }
  // Drawing on an empty slot first gives it a white bitmap of the slot's size.
  TCanvas& Canvas();

  bool Stretch = false;
  bool Transparent = false;
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v);

  int32_t Width() const override { return TControl::Width(); }
  int32_t Height() const override { return TControl::Height(); }
  void SetWidth(int32_t v) override;
  void SetHeight(int32_t v) override;

  // Counts changes of the slot's bitmap, so the front end rebuilds its
  // scaled image only when the picture really changed.
  uint64_t PictureVersion() const { return picture_version_; }

  // A stand-in that the front end shows instead of the picture while the
  // program remakes it (a filter, the sliders' redraw): a large picture's
  // new pixels take a while, a look at a few of them does not. It ends with
  // any change of the slot's picture, or by EndPreview.
  void SetPreview(TPicturePreview preview);
  void EndPreview();
  const TPicturePreview* Preview() const { return preview_ ? &*preview_ : nullptr; }
  // Counts changes of the preview, as PictureVersion does for the picture.
  uint64_t PreviewVersion() const { return preview_version_; }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnDblClick;

  // The user's mouse over the slot, in its coordinates: a hidden slot
  // receives nothing.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void MouseMove(TShiftState shift, int32_t x, int32_t y);
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void DblClick();

 private:
  void PictureChanged();
  TPicture picture_;
  bool auto_size_ = false;
  uint64_t picture_version_ = 0;
  std::optional<TPicturePreview> preview_;
  uint64_t preview_version_ = 0;
};

class TSpeedButton : public TControl {
 public:
  TSpeedButton(TForm* form, TControl* parent, std::string name);
  TNotifyEvent OnClick;
  // The user's click: nothing happens on a disabled or hidden button.
  void Click();
};

class TLabel : public TControl {
 public:
  TLabel(TForm* form, TControl* parent, std::string name);
};

class TEdit : public TControl {
 public:
  TEdit(TForm* form, TControl* parent, std::string name);
  bool CanFocus() const override { return true; }
  const std::string& Text() const { return text_; }
  // Raises OnChange before returning, and only when the text changes.
  void SetText(const std::string& text);
  TNotifyEvent OnChange;
  // The user's typing: a character replaces the selection or is appended;
  // backspace removes the selection or the last character.
  void KeyPress(char16_t key);
  void SelectAll() { all_selected_ = true; }
  bool AllSelected() const { return all_selected_; }

 private:
  std::string text_;
  bool all_selected_ = false;
};

class TRadioGroup : public TControl {
 public:
  TRadioGroup(TForm* form, TControl* parent, std::string name);
  bool CanFocus() const override { return true; }
  std::vector<std::string> Items;
  int Columns = 1;
  int ItemIndex() const { return item_index_; }
  // From the program: raises nothing.
  void SetItemIndex(int i) { item_index_ = i; }
  TNotifyEvent OnClick;
  // The user's pick: raises OnClick after the item is selected, and only when
  // the selection changes.
  void UserSelect(int i);

 private:
  int item_index_ = -1;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TForm* form, TControl* parent, std::string name);
  bool CanFocus() const override { return true; }
  bool Checked() const { return checked_; }
  // From the program: raises nothing.
  void SetChecked(bool c) { checked_ = c; }
  TNotifyEvent OnClick;
  // The user's click: toggles the box, then raises OnClick; nothing happens
  // on a disabled or hidden box.
  void Click();

 private:
  bool checked_ = false;
};

class TTrackBar : public TControl {
 public:
  TTrackBar(TForm* form, TControl* parent, std::string name);
  bool CanFocus() const override { return true; }
  int Min = 0, Max = 10;
  int LineSize = 1, PageSize = 2, Frequency = 1;
  int Position() const { return position_; }
  // Clamped to Min..Max; raises OnChange before returning, and only when the
  // position changes.
  void SetPosition(int p);
  TNotifyEvent OnChange;

  // The user's own moves. A key, a click beside the thumb or a turn of the
  // wheel is one move: SetPosition, with MovedByUser() true while OnChange
  // runs. When the user stops the work the change started (EAbort), the
  // thumb goes back to where it was, silently: the handler has left
  // everything else as it was too.
  void UserMove(int p);
  bool MovedByUser() const { return by_user_; }
  // A drag of the thumb: Track while the button is held, EndTrack when it is
  // let go. The position stays as it was during the drag; the thumb shows
  // where the user holds it, and OnTrack is raised whenever that changes.
  // Letting go at p is the user's move to p, and then OnTrack is raised once
  // more, with Tracking() false.
  void Track(int p);
  void EndTrack(int p);
  bool Tracking() const { return tracking_; }
  // Where the thumb stands: where the user holds it during a drag, else the
  // position.
  int Thumb() const { return tracking_ ? thumb_ : position_; }
  TNotifyEvent OnTrack;

 private:
  int position_ = 0;
  int thumb_ = 0;
  bool tracking_ = false;
  bool by_user_ = false;
};

class TTabSheet : public TControl {
 public:
  TTabSheet(TForm* form, TControl* parent, std::string name);
  int PageIndex = 0;
  // The focus left the page, or a control on it, for a control outside it.
  TNotifyEvent OnExit;
  // The focus came to a control on the page from a control outside it.
  TNotifyEvent OnEnter;
};

class TPageControl : public TControl {
 public:
  TPageControl(TForm* form, TControl* parent, std::string name);
  bool CanFocus() const override { return true; }
  std::vector<TTabSheet*> Pages;
  TTabSheet* ActivePage() const { return active_; }
  // From the program: shows the page, hides the others, raises nothing.
  void SetActivePage(TTabSheet* page);
  TNotifyEvent OnChange;
  // The user's pick. Picking the active tab raises nothing. When the focus is
  // inside the page being left, its OnExit fires first (the focus moves to the
  // strip); then the page becomes active and OnChange fires.
  void UserPick(TTabSheet* page);

 private:
  TTabSheet* active_ = nullptr;
};

class TTimer : public TControl {
 public:
  TTimer(TForm* form, TControl* parent, std::string name);
  int Interval = 1000;
  bool Enabled() const { return timer_enabled_; }
  // Enabling an enabled timer changes nothing (the interval is not restarted).
  void SetEnabled(bool on);
  TNotifyEvent OnTimer;
  void Fire();  // the desktop calls this when the interval has passed

 private:
  bool timer_enabled_ = true;
};

// "JPEG イメージファイル (*.jpg)|*.jpg"
class TOpenPictureDialog : public TControl {
 public:
  TOpenPictureDialog(TForm* form, TControl* parent, std::string name);
  std::string Filter;
  std::string FileName;
  bool Execute();  // true when the user confirmed; FileName holds the full path
};

class TSavePictureDialog : public TControl {
 public:
  TSavePictureDialog(TForm* form, TControl* parent, std::string name);
  std::string Filter;
  std::string FileName;
  bool Execute();
};

}  // namespace lumikado
