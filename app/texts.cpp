#include "app/texts.h"

namespace lumikado::texts {

namespace {

constexpr std::string_view kMessages[] = {
    // The program's.
    kAnotherPicture, kChooseMethod, kNoFileName, kNothingToSave, kNoFreeSerial, kReplaceQuestion,
    kTooLargeForJpeg, kNoPictureOnClipboard, kCloseQuestion, kAuthor, kNoTopmost,
    kTypedSizeTooLarge, kTypedSizeNotJpeg, kNothingOpenedYet, kFirstInFolder, kLastInFolder,
    kCannotReadFolder, kNotFromThatFile, kEndsEarly, kMetadataLeftOut,
    // The platform's.
    kNotAnInteger, kZeroDivide, kAssertionFailed, kJpegError, kCannotOpenFile, kCannotCreateFile,
    kCannotOpenClipboard, kClipboardUnreadable, kOutOfMemory, kAborted, kBadPictureSize,
    kPictureTooLarge, kTooMuchWork};

// Lines that a handler adds below another message: what to do, or which file.
constexpr std::string_view kAddedLines[] = {kSizesToType, kFileTried};

// Whether the text is the first line of one of our messages.
bool IsOwnFirstLine(std::string_view text) {
  for (std::string_view m : kMessages)
    if (MatchesFormat(text, m.substr(0, m.find('\n')))) return true;
  return false;
}

}  // namespace

bool IsOwnMessage(std::string_view text) {
  for (std::string_view m : kMessages)
    if (MatchesFormat(text, m)) return true;
  // A message with a line of ours added below it (a file's name may hold a
  // line feed itself, so every line break is tried).
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    const std::string_view above = text.substr(0, at), below = text.substr(at + 1);
    for (std::string_view added : kAddedLines) {
      if (MatchesFormat(below, added) && (IsOwnMessage(above) || IsOwnFirstLine(above)))
        return true;
    }
  }
  // A decoder's error with what is wrong with the file on the line below.
  const size_t line = text.find('\n');
  if (line == std::string_view::npos || !MatchesFormat(text.substr(0, line), kJpegError))
    return false;
  for (std::string_view m : kJpegExplanations)
    if (MatchesFormat(text.substr(line + 1), m)) return true;
  return false;
}

}  // namespace lumikado::texts
