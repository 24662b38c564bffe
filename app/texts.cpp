#include "app/texts.h"

namespace lumikado::texts {

bool IsOwnMessage(std::string_view text) {
  static constexpr std::string_view kMessages[] = {
      // The program's.
      kAnotherPicture, kChooseMethod, kNoFileName, kNothingToSave, kNoFreeSerial, kReplaceQuestion,
      kTooLargeForJpeg, kNoPictureOnClipboard, kCloseQuestion, kAuthor, kNoTopmost,
      kTypedSizeTooLarge, kTypedSizeNotJpeg, kNothingOpenedYet, kFirstInFolder, kLastInFolder,
      kCannotReadFolder, kNotFromThatFile, kEndsEarly, kMetadataLeftOut,
      // The platform's.
      kNotAnInteger, kZeroDivide, kAssertionFailed, kJpegError, kCannotOpenFile, kCannotCreateFile,
      kCannotOpenClipboard, kClipboardUnreadable, kOutOfMemory, kAborted, kBadPictureSize,
      kPictureTooLarge, kTooMuchWork};
  for (std::string_view m : kMessages)
    if (MatchesFormat(text, m)) return true;
  // A decoder's error with what is wrong with the file on the line below.
  const size_t line = text.find('\n');
  if (line == std::string_view::npos || !MatchesFormat(text.substr(0, line), kJpegError))
    return false;
  for (std::string_view m : kJpegExplanations)
    if (MatchesFormat(text.substr(line + 1), m)) return true;
  return false;
}

}  // namespace lumikado::texts
