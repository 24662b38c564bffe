// Saving the view's picture as a JPEG file under the chosen naming rule.
#include <cstdio>
#include <optional>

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
using texts::kNothingToSave;
using texts::kQuestionTitle;

enum SaveMethod { kWithDialog = 0, kOverwrite = 1, kPrefix = 2, kSerial = 3 };

// "/pics/a.jpg" becomes "/pics/k-a.jpg". A name without a folder gets the
// prefix in front, so the write can never land on the original file.
void InsertPrefix(std::string& path) {
  const size_t slash = path.rfind('/');
  path.insert(slash == std::string::npos ? 0 : slash + 1, "k-");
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
  const std::string filname_before = filname;
  std::string target;
  switch (RadioGroup1->ItemIndex()) {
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
      if (RadioGroup1->ItemIndex() == kPrefix) InsertPrefix(filname);
      target = filname;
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
  try {
    TBusyCursor busy;
    TJPEGImage jpeg;
    jpeg.Assign(*shown);      // on this thread: the work only reads the pixels
    jpeg.SetIccProfile(icc);  // the photo keeps its colours; nothing else of its metadata
    RunLongWork(TLongWorkKind::Save,
                [&](TProgress& progress) { jpeg.SaveToFile(target, &progress); });
  } catch (const EAbort&) {
    filname = filname_before;  // stopped by the user: as a cancelled dialog
    throw;
  }
  ClearPictures();
}

}  // namespace lumikado
