// Opening a JPEG file by the dialog or by dropping it on the window.
#include "app/form1.h"
#include "app/layout.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
const char* const kAnotherPicture = "別の画像が表示されています。";
// After a file that ends before its picture does is shown: "ファイル %s は".
const char* const kEndsEarly = " は途中で終わっています。読み込めたところまでを表示しています。";

// Reads the file and decodes it as long work. `header_read` tells the caller
// whether the file was read and its header accepted before an error.
void LoadAndDecode(const std::string& path, TJPEGImage& jpeg, TBitmap& bitmap, bool& header_read) {
  RunLongWork(TLongWorkKind::Open, [&](TProgress& progress) {
    jpeg.LoadFromFile(path, &progress);
    header_read = true;
    progress.Poll();
    jpeg.DecodeTo(bitmap, &progress);
  });
}

// Said once, after the picture is shown.
void TellIfCutShort(const TJPEGImage& jpeg) {
  if (jpeg.EndsEarly()) ShowMessage("ファイル " + jpeg.Name() + kEndsEarly);
}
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
  const std::string chosen = OpenPictureDialog1->FileName;
  // The serial-number save writes beside the photo, whichever way it came.
  SetCurrentDir(ExtractFileDir(ExpandFileName(chosen)));
  bool header_read = false;
  try {
    TBusyCursor busy;
    LoadAndDecode(chosen, jpeg, bitmap, header_read);
  } catch (const EAbort&) {
    throw;  // stopped by the user: as if the dialog had been cancelled
  } catch (...) {
    // A file whose header was accepted is remembered even when its data
    // cannot be decoded.
    if (header_read) filname = chosen;
    throw;
  }
  filname = chosen;
  ShowOpenedPicture(bitmap);
  origin = chosen;
  icc = jpeg.IccProfile();
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
  TellIfCutShort(jpeg);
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
    if (DragQueryFile(Msg.Drop, 0, &path) == 0) {
      // Nothing to read: decoding no data fails as an empty file does.
      jpeg.DecodeTo(bitmap);
    }
    const std::string before = filname;
    const std::string folder_before = GetCurrentDir();
    filname = path;
    // As the open dialog does: the serial-number save writes beside the photo.
    SetCurrentDir(ExtractFileDir(ExpandFileName(path)));
    try {
      TBusyCursor busy;
      bool header_read = false;
      LoadAndDecode(filname, jpeg, bitmap, header_read);
    } catch (const EAbort&) {
      // Stopped by the user: nothing changes.
      filname = before;
      SetCurrentDir(folder_before);
      throw;
    }
  }
  ShowOpenedPicture(bitmap);
  origin = filname;
  icc = jpeg.IccProfile();
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
  TellIfCutShort(jpeg);
}

}  // namespace lumikado
