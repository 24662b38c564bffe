/*
 * Builds the messages of the program's exception types: each constructor or factory fills a texts
 * template with its arguments through texts::Format, so the text that what() and Message() return
 * is fixed once the object is made.
 */
#include "platform/exceptions.h"

#include "platform/texts.h"

namespace lumikado {

EConvertError EConvertError::NotAnInteger(const std::string& text) {
  return EConvertError(texts::Format(texts::kNotAnInteger, {text}));
}

EZeroDivide::EZeroDivide() : Exception(texts::kZeroDivide) {}

EAssertionFailed::EAssertionFailed() : Exception(texts::kAssertionFailed) {}

// The code is filled in as its decimal text from std::to_string, so a code of 42 becomes "42".
EJPEG::EJPEG(int code) : Exception(texts::Format(texts::kJpegError, {std::to_string(code)})) {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : Exception(texts::Format(texts::kCannotOpenFile, {path, reason})) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : Exception(texts::Format(texts::kCannotCreateFile, {path, reason})) {}

EClipboardException::EClipboardException(const std::string& reason)
    : Exception(texts::Format(texts::kCannotOpenClipboard, {reason})) {}

}  // namespace lumikado
