// The one window of the program: its components, its fields and every
// handler. Each subsystem defines its own handlers in its own folder:
//   app/      start-up, resize, close, typed word, tab dispatch
//   view/     picture slots, fitting, clearing, view modes and panning
//   io/       opening, dropping, saving, clipboard and shortcuts
//   trim/     crop overlay, presets, frame dragging, trim and undo
//   imaging/  resize tab, sharpen and blur, brightness and contrast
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
  TImage* Image2;
  TImage* Image1;
  TImage* Image3;
  TImage* Image4;
  TImage* Image5;
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;  // ファイル
  TTabSheet* TabSheet7;  // 　編集　
  TTabSheet* TabSheet2;  // トリミング
  TTabSheet* TabSheet3;  // サイズ変更
  TTabSheet* TabSheet4;  // 　調整　
  TTabSheet* TabSheet5;  // 常に手前に表示
  TTabSheet* TabSheet6;  // 終了
  TSpeedButton* SpeedButton1;
  TSpeedButton* SpeedButton2;
  TSpeedButton* SpeedButton7;
  TRadioGroup* RadioGroup1;
  TSpeedButton* SpeedButton9;
  TSpeedButton* SpeedButton10;
  TSpeedButton* SpeedButton11;
  TLabel* Label6;
  TSpeedButton* SpeedButton5;
  TSpeedButton* SpeedButton6;
  TLabel* Label14;
  TRadioGroup* RadioGroup2;
  TSpeedButton* SpeedButton3;
  TSpeedButton* SpeedButton4;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TEdit* Edit1;
  TEdit* Edit2;
  TLabel* Label1;
  TLabel* Label2;
  TSpeedButton* SpeedButton12;
  TSpeedButton* SpeedButton13;
  TSpeedButton* SpeedButton14;
  TTrackBar* TrackBar1;
  TTrackBar* TrackBar2;
  TOpenPictureDialog* OpenPictureDialog1;
  TSavePictureDialog* SavePictureDialog1;
  TTimer* Timer1;

  // ---- fields ----
  bool ep = false;
  bool moused = false;
  std::string filname;  // full path, byte for byte as the file system spells it
  // The colour profile of the file shown, written into the saved file; empty
  // for a pasted picture and after clearing.
  std::vector<uint8_t> icc;
  int32_t x1 = 0;
  int32_t x2 = 0;
  int32_t y1 = 0;
  int32_t y2 = 0;
  int32_t size = 0;
  int32_t tx = 0;
  int32_t ty = 0;
  int32_t wx = 0;
  int32_t hy = 0;
  int32_t sin = 0;
  int32_t trix = 0;
  int32_t triy = 0;
  double bai = 0;
  std::u16string typed;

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
  // with place, also puts it at Left 0, Top 90.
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

// The program's one window.
extern TForm1* Form1;

}  // namespace lumikado
