#include "app/texts.h"

namespace lumikado::texts {

bool IsOwnMessage(std::string_view text) {
  static constexpr std::string_view kMessages[] = {
      // The program's.
      kAnotherPicture, kChooseMethod, kNoFileName, kNothingToSave, kNoFreeSerial, kReplaceQuestion,
      kTooLargeForJpeg, kNoPictureOnClipboard, kCloseQuestion, kAuthor, kNoTopmost,
      kTypedSizeTooLarge, kTypedSizeNotJpeg, kNothingOpenedYet, kFirstInFolder, kLastInFolder,
      kCannotReadFolder,
      // The platform's.
      kNotAnInteger, kZeroDivide, kAssertionFailed, kJpegError, kCannotOpenFile, kCannotCreateFile,
      kCannotOpenClipboard, kClipboardUnreadable, kOutOfMemory, kAborted, kBadPictureSize,
      kPictureTooLarge, kTooMuchWork};
  for (std::string_view m : kMessages)
    if (MatchesFormat(text, m)) return true;
  return false;
}

}  // namespace lumikado::texts
