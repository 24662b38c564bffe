// Saving the view's picture as a JPEG file under the chosen naming rule.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/form1.h"
#include "app/texts.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {

using texts::kChooseMethod;
using texts::kNoFileName;
using texts::kNoFreeSerial;
using texts::kNotFromThatFile;
using texts::kNothingToSave;
using texts::kQuestionTitle;

enum SaveMethod { kWithDialog = 0, kOverwrite = 1, kPrefix = 2, kSerial = 3 };

// "/pics/a.jpg" becomes "/pics/k-a.jpg". A name without a folder gets the
// prefix in front, so the write can never land on the original file.
std::string WithPrefix(std::string path) {
  const size_t slash = path.rfind('/');
  path.insert(slash == std::string::npos ? 0 : slash + 1, "k-");
  return path;
}

// The first of 001.jpg ... 1000.jpg in the current directory that does not
// exist as a file; nothing when all of them do.
std::optional<std::string> FirstFreeSerialName() {
  std::string dir = GetCurrentDir();
  if (dir.ends_with('/')) dir.pop_back();  // the root: no doubled separator
  for (int i = 1; i <= 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.jpg", i);
    std::string path = dir + name;
    if (!FileExists(path)) return path;
  }
  return std::nullopt;
}

// The dialog leaves the question to us: it cannot know the name that the
// ".jpg" rule makes. True when the file may be written.
bool ConfirmReplace(const std::string& target) {
  if (!FileExists(target)) return true;
  const std::string question = texts::Format(texts::kReplaceQuestion, {ExpandFileName(target)});
  return Application->MessageBox(question, kQuestionTitle,
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// 上書き保存 replaces the file without a question only with a picture that was
// opened from it; any other picture (a paste, a photo opened elsewhere) asks
// first. True when the file may be written.
bool ConfirmOverwrite(const std::string& target, const std::string& origin) {
  if (!FileExists(target) || (!origin.empty() && SameFile(origin, target))) return true;
  const std::string question = texts::Format(kNotFromThatFile, {ExpandFileName(target)});
  return Application->MessageBox(question, kQuestionTitle,
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Said once a save is done, naming every block of the photo's metadata that
// could not be written.
void TellWhatWasLeftOut(uint32_t left_out) {
  if (!left_out) return;
  std::string names;
  for (auto [part, name] :
       {std::pair{kMetaExif, "EXIF"}, std::pair{kMetaXmp, "XMP"}, std::pair{kMetaIptc, "IPTC"}}) {
    if (!(left_out & part)) continue;
    if (!names.empty()) names += "、";
    names += name;
  }
  ShowMessage(texts::Format(texts::kMetadataLeftOut, {names}));
}

}  // namespace

void TForm1::SpeedButton2Click(void* /*Sender*/) {
  // An empty view has nothing to encode; asking it for its bitmap would
  // also make a picture count as shown.
  const TBitmap* shown = Image1->Picture().Graphic();
  if (!shown || shown->Empty()) {
    ShowMessage(kNothingToSave);
    return;
  }
  // A pasted picture can be larger than any JPEG file; say so before asking
  // for a name.
  if (shown->Width() > kJpegMaxSide || shown->Height() > kJpegMaxSide) {
    ShowMessage(texts::Format(texts::kTooLargeForJpeg,
                              {IntToStr(shown->Width()), IntToStr(shown->Height())}));
    return;
  }
  std::string target;
  const int method = RadioGroup1->ItemIndex();
  switch (method) {
    case kWithDialog:
      SavePictureDialog1->FileName = filname;
      if (!SavePictureDialog1->Execute()) return;
      target = SavePictureDialog1->FileName;
      if (!target.ends_with(".jpg")) target += ".jpg";
      if (!ConfirmReplace(target)) return;  // No: as if the dialog was cancelled
      break;
    case kOverwrite:
    case kPrefix:
      if (filname.empty()) {
        ShowMessage(kNoFileName);
        RadioGroup1->SetItemIndex(kWithDialog);
        return;
      }
      if (method == kPrefix) {
        target = WithPrefix(filname);
      } else {
        target = filname;
        if (!ConfirmOverwrite(target, origin)) return;  // No: as if a dialog was cancelled
      }
      break;
    case kSerial:
      if (auto name = FirstFreeSerialName()) {
        target = *name;
      } else {
        ShowMessage(kNoFreeSerial);  // no numbered file is replaced
        return;
      }
      break;
    default:
      ShowMessage(kChooseMethod);
      return;
  }
  TJPEGImage jpeg;
  {
    TBusyCursor busy;
    jpeg.Assign(*shown);  // on this thread: the work only reads the pixels
    // The photo keeps its date, camera, place, captions and colours, made
    // true of the picture saved.
    jpeg.SetMetadata(metadata, CheckBox1->Checked());
    RunLongWork(TLongWorkKind::Save,
                [&](TProgress& progress) { jpeg.SaveToFile(target, &progress); });
  }
  TellWhatWasLeftOut(jpeg.MetadataLeftOut());
  // Only a save that succeeded moves the name on: the next 'k-' save then
  // adds its prefix to the file just written.
  if (method == kPrefix) filname = target;
  ClearPictures();
}

}  // namespace lumikado
