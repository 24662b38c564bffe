// Opening a JPEG file by the dialog or by dropping it on the window; the
// neighbour buttons (io/next_photo.cpp) open through the same OpenFile.
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/form1.h"
#include "app/texts.h"
#include "platform/longwork.h"
#include "platform/read_ahead.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {
using texts::kAnotherPicture;

// Reads the file and decodes it as long work. `header_read` tells the caller
// whether the file was read and its header accepted before an error.
DecodedPhoto LoadAndDecode(const std::string& path, bool& header_read) {
  DecodedPhoto photo;
  RunLongWork(TLongWorkKind::Open,
              [&](TProgress& progress) { photo = ReadPhoto(path, progress, header_read); });
  return photo;
}

// Said once, after the picture is shown and drawn: the notice is about the
// picture, which the user should see behind it.
void TellIfCutShort(TForm1& f, const DecodedPhoto& photo) {
  if (!photo.ends_early) return;
  f.Image1->Refresh();
  ShowMessage(texts::Format(texts::kEndsEarly, {photo.name}));
}

// After an open, whether it went through or not: the neighbours of the file
// asked for are read ahead.
class NeighboursAfter {
 public:
  NeighboursAfter(TForm1& form, int direction) : form_(form), direction_(direction) {}
  ~NeighboursAfter() { form_.ReadNeighboursAhead(direction_); }
  NeighboursAfter(const NeighboursAfter&) = delete;
  NeighboursAfter& operator=(const NeighboursAfter&) = delete;

 private:
  TForm1& form_;
  int direction_;
};

// An error of opening that does not say which file it is about gets the
// file's path on a line below: stepping through a folder with 次の画像, the
// user sees which file failed.
Exception NamingTheFile(const std::string& message, const std::string& path) {
  if (message.find(path) != std::string::npos) return Exception(message);
  return Exception(message + "\n" + texts::Format(texts::kFileTried, {path}));
}

}  // namespace

void TForm1::OpenFile(const std::string& path, bool name_unread, int direction) {
  // Replacing the picture shown (a neighbour's), or the window emptied.
  const PictureStep step(*this);
  const NeighboursAfter ahead(*this, direction);
  // Read ahead, the photo is whole at once: nothing to wait for.
  std::optional<DecodedPhoto> photo = read_ahead.Take(path);
  if (!photo) {
    bool header_read = false;
    try {
      TBusyCursor busy;
      photo = LoadAndDecode(path, header_read);
    } catch (const EAbort&) {
      throw;  // stopped by the user: as if the dialog had been cancelled
    } catch (...) {
      // A file whose header was accepted is remembered even when its data
      // cannot be decoded; the next neighbour is found past it.
      if (header_read || name_unread) RememberFile(path);
      last_opened = path;
      try {
        throw;
      } catch (const Exception& e) {
        throw NamingTheFile(e.Message(), path);
      } catch (const std::bad_alloc&) {
        throw NamingTheFile(texts::kOutOfMemory, path);
      }
    }
  }
  RememberFile(path);
  last_opened = path;
  // A clear's second pass still to come would empty the photo: 次の画像
  // right after a save would show it for a moment, and the next press would
  // go past it. The pass has nothing left to do: the first one emptied the
  // overlay, and the other slots and the sliders are set anew here.
  Timer1->SetEnabled(false);
  // Before the picture: the window's title names the file, and the view
  // draws it through its profile.
  origin = path;
  metadata = std::move(photo->metadata);
  ShowPicture(photo->picture, PictureChange::kOpened);
  ResetSliders();
  TellIfCutShort(*this, *photo);
}

void TForm1::RememberFile(const std::string& path) {
  filname = path;
  // The serial-number save writes beside the photo, whichever way it came.
  SetCurrentDir(ExtractFileDir(ExpandFileName(path)));
}

FilesPart io::FilesOwner::Keep(const TForm1& form) {
  FilesPart part;
  part.files_ = form;
  part.folder_ = GetCurrentDir();
  return part;
}

void io::FilesOwner::Put(TForm1& form, const FilesPart& part) {
  static_cast<PictureFiles&>(form) = part.files_;
  // The serial-number save writes where it would have at that step.
  SetCurrentDir(part.folder_);
}

void TForm1::SpeedButton1Click(void* /*Sender*/) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    return;
  }
  if (!OpenPictureDialog1->Execute()) return;
  OpenFile(OpenPictureDialog1->FileName, false);
}

void TForm1::WMDropFiles(TWMDropFiles& Msg) {
  if (PictureShown()) {
    ShowMessage(kAnotherPicture);
    DragFinish(Msg.Drop);
    return;
  }
  // The whole path as the file system spells it: a cut or re-encoded name
  // would open, and later overwrite, a different file.
  std::string path;
  const size_t length = DragQueryFile(Msg.Drop, 0, &path);
  DragFinish(Msg.Drop);
  if (length == 0) {
    // Nothing to read: decoding no data fails as an empty file does.
    TJPEGImage none;
    TBitmap bitmap;
    none.DecodeTo(bitmap);
  }
  OpenFile(path, true);
}

}  // namespace lumikado
