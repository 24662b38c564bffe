// Opening a JPEG file by the dialog or by dropping it on the window.
#include "app/form1.h"
#include "app/texts.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
using texts::kAnotherPicture;

// Reads the file and decodes it as long work. `header_read` tells the caller
// whether the file was read and its header accepted before an error.
void LoadAndDecode(const std::string& path, TJPEGImage& jpeg, TBitmap& bitmap, bool& header_read) {
  RunLongWork(TLongWorkKind::Open, [&](TProgress& progress) {
    jpeg.LoadFromFile(path);
    header_read = true;
    progress.Poll();
    jpeg.DecodeTo(bitmap, &progress);
  });
}
}  // namespace

void TForm1::SpeedButton1Click(void* /*Sender*/) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    return;
  }
  TJPEGImage jpeg;
  TBitmap bitmap;
  if (!OpenPictureDialog1->Execute()) return;
  const std::string chosen = OpenPictureDialog1->FileName;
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
  ShowPicture(bitmap, PictureChange::kNew);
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
    if (DragQueryFile(Msg.Drop, 0, &path) == 0) {
      // Nothing to read: decoding no data fails as an empty file does.
      jpeg.DecodeTo(bitmap);
    }
    const std::string before = filname;
    filname = path;
    try {
      TBusyCursor busy;
      bool header_read = false;
      LoadAndDecode(filname, jpeg, bitmap, header_read);
    } catch (const EAbort&) {
      filname = before;  // stopped by the user: nothing changes
      throw;
    }
  }
  ShowPicture(bitmap, PictureChange::kNew);
  icc = jpeg.IccProfile();
  TrackBar1->SetPosition(0);
  TrackBar2->SetPosition(0);
}

}  // namespace lumikado
