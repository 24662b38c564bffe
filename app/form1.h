// The one window of the program: its components, its fields and every
// handler. Each subsystem defines its own handlers in its own folder, and the
// sections below name the folder that defines them:
//   app/      start-up, resize, close, typed word, tab dispatch
//   view/     picture slots, fitting, clearing, view modes and panning
//   io/       opening, dropping, saving, clipboard and shortcuts
//   trim/     crop overlay, presets, frame dragging, trim and undo
//   imaging/  resize tab, sharpen and blur, brightness and contrast (the
//             handlers; the pixel code beside them knows nothing of the form)
// The tab dispatch in app/tabs.cpp calls into the others: hyouji (view/),
// EnterTrimmingTab (trim/), EnterResizeTab and EnterAdjustTab (imaging/).
//
// Pixels: "view" pixels are those of the window, in which Image1 shows the
// picture stretched and the overlay Image4 lies exactly over it; "full"
// pixels are those of the picture at its own resolution, as the bitmaps in
// Image1, Image2 and Image3 hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/form.h"

namespace lumikado {

class TForm1 : public TForm {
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
  // 編集 tab
  TSpeedButton* SpeedButton9;   // カット
  TSpeedButton* SpeedButton10;  // コピー
  TSpeedButton* SpeedButton11;  // 貼り付け
  TLabel* Label6;               // the edit tab's hint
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
  // Not shown in the window:
  TOpenPictureDialog* OpenPictureDialog1;
  TSavePictureDialog* SavePictureDialog1;
  TTimer* Timer1;  // the second pass of clearing the slots, 200 ms later

  // ---- fields ----
  // True while the next change event is the program's own: the first resize
  // after start-up, and a size field the program fills in (the other field
  // then does not follow).
  bool ep = false;
  bool moused = false;  // the view is being panned with the left button
  // The opened file, a full path byte for byte as the file system spells it;
  // the save starts from it.
  std::string filname;
  // The file the picture shown was opened from, by the dialog, a drop or
  // Open with; empty for a pasted picture. Trims, resizes, filters and undo
  // keep it. Written by io/ only; 上書き保存 asks before replacing any other
  // file with the picture.
  std::string origin;
  // The colour profile of the file shown, written into the saved file; empty
  // for a pasted picture and after clearing.
  std::vector<uint8_t> icc;
  int32_t x1 = 0;  // crop frame, left edge, view pixels
  int32_t x2 = 0;  // crop frame, right edge, view pixels
  int32_t y1 = 0;  // crop frame, top edge, view pixels
  int32_t y2 = 0;  // crop frame, bottom edge, view pixels
  // What the mouse holds on the overlay (trim::DragMode): 0 nothing, the
  // corners 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left, 5 the
  // whole frame (a move).
  int32_t size = 0;
  // The press on the overlay, view pixels: the press point for a corner, its
  // offset from (x1, y1) for a move.
  int32_t tx = 0;
  int32_t ty = 0;
  int32_t wx = 0;   // the ratio preset's width part (3 of 3:2); 0 before a choice
  int32_t hy = 0;   // the ratio preset's height part (2 of 3:2)
  int32_t sin = 0;  // the last working tab: 1 file, 2 trim, 3 resize, 4 adjust, 7 edit
  // The crop size in full pixels, as Label14 shows it; while the view is
  // panned, the press point in view pixels instead.
  int32_t trix = 0;
  int32_t triy = 0;
  double bai = 0;           // full pixels per view pixel, measured on the width
  std::u16string typed;     // the last keys typed, matched against a hidden word
  bool ontop_told = false;  // the user has been told the desktop cannot keep the window on top

  // ---- app/ ----
  void FormCreate(void* Sender);
  void FormResize(void* Sender);
  void FormClose(void* Sender, TCloseAction& Action);
  void FormKeyPress(void* Sender, char16_t& Key);
  void PageControl1Change(void* Sender);

  // ---- view/ ----
  // A picture is shown exactly when the view holds a graphic, even 0 x 0.
  bool PictureShown() const { return Image1->HoldsGraphic(); }
  // Sizes the view for a W x H picture inside the area below the tab strip;
  // with place, also puts it at the strip's bottom left corner.
  void FitToWindow(int32_t W, int32_t H, bool place);
  void ClearPictures();  // the first pass; Timer1 runs the second
  void SpeedButton7Click(void* Sender);
  void Timer1Timer(void* Sender);
  void SpeedButton14Click(void* Sender);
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

  // ---- trim/ ----
  void EnterTrimmingTab();  // the trimming branch of the tab dispatch
  void TabSheet2Exit(void* Sender);
  void DrawCropFrame(TColor Color);
  void DrawCornerMark();
  void RadioGroup2Click(void* Sender);
  void ShowCropSize();
  void Image4MouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Image4MouseMove(void* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void Image4MouseUp(void* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void SpeedButton5Click(void* Sender);
  void SpeedButton6Click(void* Sender);

  // ---- imaging/ ----
  void EnterResizeTab();  // the resize branch of the tab dispatch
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

 private:
  void CreateComponents();
  void BindEvents();
  // Opens a decoded picture into the slots: the shared tail of open and drop.
  void ShowOpenedPicture(const TBitmap& bitmap);
};

}  // namespace lumikado
