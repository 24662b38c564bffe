// Opening a JPEG file by the dialog or by dropping it on the window.
#include "app/form1.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
const char* const kAnotherPicture = "別の画像が表示されています。";
constexpr uint32_t kDropBufferChars = 260;

// Reads the file and decodes it as long work. `header_read` tells the caller
// whether the file was read and its header accepted before an error.
void LoadAndDecode(const std::string& path, TBitmap& bitmap, bool& header_read) {
  RunLongWork(TLongWorkKind::Open, [&](TProgress& progress) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    header_read = true;
    progress.Poll();
    jpeg.DecodeTo(bitmap, &progress);
  });
}
}  // namespace

void TForm1::ShowOpenedPicture(const TBitmap& bitmap) {
  const int32_t W = bitmap.Width(), H = bitmap.Height();
  Image1->SetTop(90);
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
  TBitmap bitmap;
  if (!OpenPictureDialog1->Execute()) return;
  const std::string chosen = OpenPictureDialog1->FileName;
  bool header_read = false;
  try {
    TBusyCursor busy;
    LoadAndDecode(chosen, bitmap, header_read);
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
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

void TForm1::WMDropFiles(TWMDropFiles& Msg) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    DragFinish(Msg.Drop);
    return;
  }
  TBitmap bitmap;
  {
    // The drop is finished whatever happens while the file is read.
    struct Finisher {
      TDropFiles* drop;
      ~Finisher() { DragFinish(drop); }
    } finisher{Msg.Drop};
    std::u16string buffer;
    if (DragQueryFileW(Msg.Drop, 0, &buffer, kDropBufferChars) == 0) {
      // Nothing to read: decoding no data fails as an empty file does.
      TJPEGImage().DecodeTo(bitmap);
    }
    const std::string before = filname;
    filname = Utf16ToUtf8(buffer);
    try {
      TBusyCursor busy;
      bool header_read = false;
      LoadAndDecode(filname, bitmap, header_read);
    } catch (const EAbort&) {
      filname = before;  // stopped by the user: nothing changes
      throw;
    }
  }
  ShowOpenedPicture(bitmap);
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

}  // namespace lumikado
