// The one window of the program: its components, its fields and every
// handler. Each subsystem defines its own handlers in its own folder, and the
// sections below name the folder that defines them:
//   app/      start-up, resize, close, typed word, tab dispatch
//   view/     picture slots, fitting, clearing, view modes and panning
//   io/       opening, dropping, saving, clipboard and shortcuts
//   trim/     crop overlay, presets, frame dragging, trim and undo
//   retouch/  resize tab, sharpen and blur, brightness and contrast (the
//             handlers; the pixel code in imaging/ knows nothing of the form)
// The tab dispatch in app/tabs.cpp calls into the others: hyouji (view/),
// EnterTrimmingTab (trim/), EnterResizeTab and EnterAdjustTab (retouch/).
// Whatever replaces the picture shown goes through ShowPicture (view/), which
// enters the tab shown again, so that the tab describes the picture on screen.
//
// Pixels: "view" pixels are those of the window, in which Image1 shows the
// picture stretched and the overlay Image4 lies exactly over it; "full"
// pixels are those of the picture at its own resolution, as the bitmaps in
// Image1, Image2 and Image3 hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/form_fields.h"
#include "app/history.h"
#include "app/picture_state.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/metadata.h"
#include "platform/read_ahead.h"
#include "rules/geometry.h"

namespace lumikado {

// The working tabs, numbered as their pages (TabSheet1 ... TabSheet7).
enum WorkingTab : int32_t {
  kTabFile = 1,
  kTabTrim = 2,
  kTabResize = 3,
  kTabAdjust = 4,
  kTabEdit = 7,
};

enum class ViewMode { kFitted, kActualSize };

// How the picture shown came to be, for ShowPicture.
enum class PictureChange {
  // Opened or dropped (kOpened: the picture is its file's) or pasted: placed
  // afresh, fitted, its own loaded copy; the snapshot of the picture before
  // ends with it.
  kOpened,
  kPasted,
  // Cut, resampled, restored from the snapshot: the same picture's next
  // state, fitted again at the corner of the picture area.
  kEdit,
};

// The fields of the picture's files (filname, origin, icc) are those of
// PictureFiles (app/picture_state.h), which io/ owns.
class TForm1 : public TForm, public PictureFiles {
 public:
  // Builds every component with its design properties, then runs FormCreate.
  TForm1();

  // ---- components, in creation order ----
  // Picture slots (app/form1.cpp places them; view/ fits them):
  TImage* Image2;  // the picture as opened or pasted, full pixels
  TImage* Image1;  // the view: the current picture, full pixels, shown stretched; saved and copied
  TImage* Image3;  // the working copy, full pixels: what the current tab starts from
  TImage* Image4;  // the crop overlay, view pixels, white is see-through
  TImage* Image5;  // the snapshot that 元に戻す (trim or resize) brings back
  TPageControl* PageControl1;  // the tab strip, kTabBand high (app/layout.h)
  TTabSheet* TabSheet1;        // ファイル
  TTabSheet* TabSheet7;        // 　編集　
  TTabSheet* TabSheet2;        // トリミング
  TTabSheet* TabSheet3;        // サイズ変更
  TTabSheet* TabSheet4;        // 　調整　
  TTabSheet* TabSheet5;        // 常に手前に表示 / 手前表示を解除 (a command)
  TTabSheet* TabSheet6;        // 終了 (a command)
  // ファイル tab
  TSpeedButton* SpeedButton1;  // 開く
  TSpeedButton* SpeedButton2;  // 保存
  TSpeedButton* SpeedButton7;  // 削除
  TRadioGroup* RadioGroup1;  // 保存方法: 名前を付けて / 上書き / ’k-’を付ける / 通し番号
  TCheckBox* CheckBox1;  // 位置情報を残さない: a save leaves out where the photo was taken
  TSpeedButton* SpeedButton15;  // 前の画像 (also PageUp): the photo before in its folder
  TSpeedButton* SpeedButton16;  // 次の画像 (also PageDown): the photo after
  // 編集 tab
  TSpeedButton* SpeedButton9;   // カット
  TSpeedButton* SpeedButton10;  // コピー
  TSpeedButton* SpeedButton11;  // 貼り付け
  TLabel* Label6;               // the edit tab's hint, and how many steps are kept
  TSpeedButton* SpeedButton19;  // 操作を戻す (also Ctrl+Z): one step of the history back
  TSpeedButton* SpeedButton20;  // やり直す (also Ctrl+Y, Ctrl+Shift+Z): one step forward
  // トリミング tab
  TSpeedButton* SpeedButton5;  // トリミング (also a double click on the overlay)
  TSpeedButton* SpeedButton6;  // 元に戻す
  TLabel* Label14;             // トリミングの大きさ:W×H, the crop in full pixels
  TRadioGroup* RadioGroup2;    // 縦横比: the seven ratio presets
  // サイズ変更 tab
  TSpeedButton* SpeedButton3;  // 変更
  TSpeedButton* SpeedButton4;  // 元に戻す
  TLabel* Label3;              // 現在の大きさ 横W×縦H, the working copy
  TLabel* Label4;              // 変更後のサイズ
  TLabel* Label5;              // ×
  TEdit* Edit1;                // new width, full pixels
  TEdit* Edit2;                // new height, full pixels
  // 調整 tab
  TLabel* Label1;               // 明るさ and TrackBar1's position
  TLabel* Label2;               // コントラスト and TrackBar2's position
  TSpeedButton* SpeedButton12;  // シャープ処理
  TSpeedButton* SpeedButton13;  // ぼかし処理
  TSpeedButton* SpeedButton14;  // 実寸表示 / ウインドウ枠に合わせる: the view mode
  TTrackBar* TrackBar1;         // brightness, -16..16
  TTrackBar* TrackBar2;         // contrast, -16..16
  TSpeedButton* SpeedButton17;  // 左に回転: a quarter turn anticlockwise
  TSpeedButton* SpeedButton18;  // 右に回転: a quarter turn clockwise
  // Not shown in the window:
  TOpenPictureDialog* OpenPictureDialog1;
  TSavePictureDialog* SavePictureDialog1;
  TTimer* Timer1;  // the second pass of clearing the slots, 200 ms later

  // ---- fields ----
  // Each field has one meaning and one writer: the folder named before it.
  // Other folders read a field or ask its owner; they never write it.

  // app/ (form1.cpp): true from start-up until the first resize, which then
  // only keeps the window's minimum size.
  bool ep = false;
  // app/ (tabs.cpp): the last working tab.
  WorkingTab sin = kTabFile;
  // app/ (tabs.cpp): the window is kept above all others; TabSheet5's caption
  // offers the other state.
  bool ontop = false;
  // app/ (tabs.cpp): the user has been told the desktop cannot keep the
  // window on top.
  bool ontop_told = false;
  // app/ (form1.cpp): the last keys typed, matched against a hidden word.
  std::u16string typed;

  // view/ (viewmode.cpp): fitted below the tab strip or at actual size;
  // SpeedButton14's caption offers the other mode.
  ViewMode viewmode = ViewMode::kFitted;
  // view/ (viewmode.cpp): the view is being panned with the left button.
  bool moused = false;
  // view/ (viewmode.cpp): where within the view the pan's press went down,
  // view pixels.
  int32_t panx = 0;
  int32_t pany = 0;

  // io/: the file the user last asked to open (by the dialog, a drop, 前の画像
  // or 次の画像), as the file system spells it, even when it failed to open:
  // the neighbour buttons start from it. A save leaves it (unlike filname,
  // which a 'k-' save renames), and so does clearing.
  std::string last_opened;
  // view/ (slots.cpp): whether the picture shown is still its file
  // (view_fields.changed()).
  ViewFields view_fields;

  // trim/: the crop frame, the drag on the overlay, the ratio, the crop size
  // and the scale (crop.x1() ... crop.bai()).
  CropFields crop;

  // retouch/ (resize_tab.cpp): one size field is writing the other, which
  // then does not write back.
  bool linking = false;

  // ---- app/ ----
  void FormCreate(void* Sender);
  void FormResize(void* Sender);
  void FormClose(void* Sender, TCloseAction& Action);
  void FormKeyPress(void* Sender, char16_t& Key);
  void PageControl1Change(void* Sender);

  // ---- app/ (history.cpp) ----
  void SpeedButton19Click(void* Sender);
  void SpeedButton20Click(void* Sender);
  // The picture's state as one value, each part made by its owner, and put
  // back whole: the slots, the files and the sliders, and the tab shown
  // describing them.
  PictureState KeepPicture() const;
  void PutPicture(const PictureState& state);

  // ---- view/ ----
  // A picture is shown exactly when the view holds a graphic, even 0 x 0.
  bool PictureShown() const { return Image1->HoldsGraphic(); }
  // Sizes the view for a W x H picture inside the area below the tab strip;
  // with place, also puts it at the strip's bottom left corner.
  void FitToWindow(int32_t W, int32_t H, bool place);
  // Replaces the picture shown: the view and the working copy, for a new
  // picture also the loaded copy. The view is fitted at the area's corner; a
  // new picture also ends the undo snapshot and enters the tab shown afresh.
  void ShowPicture(const TBitmap& picture, PictureChange change);
  // The photo's slots are in its colour profile (metadata.icc); the overlay is none.
  const std::vector<uint8_t>& ColourProfileOf(const TImage& slot) const override;
  // The picture shown was changed where it stands (a filter).
  void MarkEdited();
  // The window's caption: the file's name before the program's while a
  // picture opened from a file is shown (origin), the program's alone
  // otherwise. ShowPicture and clearing keep it so.
  void NameFileInCaption();
  void ClearPictures();  // the first pass; Timer1 runs the second
  // Both undo buttons restore this snapshot; a new picture ends it.
  void TakeSnapshot();
  void EndSnapshot();
  bool HasSnapshot() const;
  // What both 元に戻す buttons do alike: the snapshot shown as the picture's
  // next state, the buttons disabled.
  void RestoreSnapshot();
  void SpeedButton7Click(void* Sender);
  void Timer1Timer(void* Sender);
  void SpeedButton14Click(void* Sender);
  // Records the view mode; the mode button's caption offers the other one.
  void SetViewMode(ViewMode mode);
  void hyouji();
  // After the window's size changed: the view fitted again, or at actual
  // size kept so, its pan kept as far as the new area allows.
  void RefitView();
  void Image1MouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Image1MouseMove(void* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void Image1MouseUp(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

  // ---- io/ ----
  void SpeedButton1Click(void* Sender);
  void WMDropFiles(TWMDropFiles& Msg) override;
  void SpeedButton2Click(void* Sender);
  void SpeedButton9Click(void* Sender);
  void SpeedButton10Click(void* Sender);
  void SpeedButton11Click(void* Sender);
  void FormKeyDown(void* Sender, uint16_t& Key, TShiftState Shift);
  void SpeedButton15Click(void* Sender);
  void SpeedButton16Click(void* Sender);
  // Whether the picture shown holds work that is in no file: changed since it
  // was opened, pasted, or with a slider away from 0.
  bool PictureChanged() const;

  // ---- trim/ ----
  void EnterTrimmingTab();  // the trimming branch of the tab dispatch
  // Leaving the tab (another tab, the focus leaving the page, no picture)
  // hides the overlay and forgets the frame; the focus coming back into the
  // page enters the tab afresh.
  void LeaveTrimmingTab();
  void TabSheet2Exit(void* Sender);
  void TabSheet2Enter(void* Sender);
  void DrawCropFrame(TColor Color);
  void DrawCornerMark();
  void RadioGroup2Click(void* Sender);
  void ShowCropSize();
  void Image4MouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Image4MouseMove(void* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void Image4MouseUp(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void SpeedButton5Click(void* Sender);
  void SpeedButton6Click(void* Sender);

  // ---- retouch/ ----
  void EnterResizeTab();  // the resize branch of the tab dispatch
  // The size line and the fields for the working copy (hidden without a
  // loaded picture), leaving the working copy as it is.
  void ShowResizeFields();
  void Edit1Change(void* Sender);
  void Edit2Change(void* Sender);
  void SpeedButton3Click(void* Sender);
  void SpeedButton4Click(void* Sender);
  void SpeedButton12Click(void* Sender);
  void SpeedButton13Click(void* Sender);
  void EnterAdjustTab();  // the adjust branch of the tab dispatch
  void bricon();
  void TrackBar1Change(void* Sender);
  void TrackBar2Change(void* Sender);
  void SpeedButton17Click(void* Sender);  // retouch/rotate_buttons.cpp
  void SpeedButton18Click(void* Sender);
  void TrackBarTrack(void* Sender);
  // Both sliders back to 0, each change redrawing the view.
  void ResetSliders();

  // ---- io/ (read_ahead.cpp, next_photo.cpp): the read-ahead ----
  // The neighbours of the photo shown in its folder, decoded ahead on a
  // worker so that 前の画像 and 次の画像 show them at once; io/ owns it. The
  // desktop enables it; it holds nothing while no photo is shown.
  ReadAhead read_ahead;
  // Wants the neighbours of last_opened, the one in `direction` (+1 after,
  // -1 before) first.
  void ReadNeighboursAhead(int direction) noexcept;

 private:
  friend class PictureStep;
  // app/ (history.cpp): the steps of the picture, and how many changes are
  // being made (PictureStep) one inside another.
  PictureHistory history_;
  int step_depth_ = 0;
  // Keeps the value as a step unless it equals the step on screen.
  void RecordStep(std::optional<TQuarterTurn> turn);
  // One step back (-1) or forward (+1).
  void StepBy(int direction);
  // The history buttons' state and the edit tab's hint.
  void ShowHistory();
  std::string EditHint() const;

  void CreateComponents();
  void BindEvents();
  // Runs the entry of the working tab shown, as a pick of it does.
  void EnterShownTab();
  // Opens the JPEG file at path: the dialog, a drop and the neighbour
  // buttons end here. An open that fails names the file in filname once its
  // header was read, or whatever happened when `name_unread` is set (a drop).
  // `direction`: the way the user walks the folder, which the read-ahead
  // follows.
  void OpenFile(const std::string& path, bool name_unread, int direction = 1);
  // Names path in filname and moves to its folder, where the serial-number
  // save writes.
  void RememberFile(const std::string& path);
  // The photo before (step -1) or after (+1) last_opened in its folder.
  void OpenNeighbour(int step);
};

}  // namespace lumikado
