// Opening a JPEG file by the dialog or by dropping it on the window.
#include "app/form1.h"
#include "app/layout.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
const char* const kAnotherPicture = "別の画像が表示されています。";
}  // namespace

void TForm1::ShowOpenedPicture(const TBitmap& bitmap) {
  const int32_t W = bitmap.Width(), H = bitmap.Height();
  Image1->SetTop(layout::kTabBand);
  Image1->SetLeft(0);
  Image1->Picture().Assign(&bitmap);
  FitToWindow(W, H, true);
  Image2->Picture().Assign(&bitmap);
  Image2->SetWidth(W);
  Image2->SetHeight(H);
  Image3->Picture().Assign(&bitmap);
  Image3->SetWidth(W);
  Image3->SetHeight(H);
}

void TForm1::SpeedButton1Click(void* /*Sender*/) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    return;
  }
  TJPEGImage jpeg;
  TBitmap bitmap;
  if (!OpenPictureDialog1->Execute()) return;
  TBusyCursor busy;
  jpeg.LoadFromFile(OpenPictureDialog1->FileName);
  filname = OpenPictureDialog1->FileName;
  jpeg.DecodeTo(bitmap);
  ShowOpenedPicture(bitmap);
  icc = jpeg.IccProfile();
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

void TForm1::WMDropFiles(TWMDropFiles& Msg) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    DragFinish(Msg.Drop);
    return;
  }
  TJPEGImage jpeg;
  TBitmap bitmap;
  {
    // The drop is finished whatever happens while the file is read.
    struct Finisher {
      TDropFiles* drop;
      ~Finisher() { DragFinish(drop); }
    } finisher{Msg.Drop};
    // The whole path as the file system spells it: a cut or re-encoded name
    // would open, and later overwrite, a different file.
    std::string path;
    if (DragQueryFile(Msg.Drop, 0, &path) > 0) {
      filname = path;
      jpeg.LoadFromFile(filname);
    }
  }
  TBusyCursor busy;
  jpeg.DecodeTo(bitmap);
  ShowOpenedPicture(bitmap);
  icc = jpeg.IccProfile();
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

}  // namespace lumikado
