// The error classes the program and the platform raise. Messages are UTF-8
// and carry the platform's own Japanese texts.
#pragma once

#include <stdexcept>
#include <string>

namespace lumikado {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// "''%s'' は整数ではありません"
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  static EConvertError NotAnInteger(const std::string& text);
};

// "0 による浮動小数点数除算"
class EZeroDivide : public Exception {
 public:
  EZeroDivide();
};

// "アサートの失敗"
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed();
};

// "JPEG エラー #%d", optionally with an explanation on the lines below it,
// or a plain text of ours for limits the codec does not know.
class EJPEG : public Exception {
 public:
  explicit EJPEG(int code);
  EJPEG(int code, const std::string& explanation);
  explicit EJPEG(const std::string& message) : Exception(message) {}
};

// "ファイル %s は開けません。 %s "
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& path, const std::string& reason);
};

// "ファイル \"%s\" を作成できません。%s"
class EFCreateError : public Exception {
 public:
  EFCreateError(const std::string& path, const std::string& reason);
};

// "クリップボード %s を開けません"
class EClipboardException : public Exception {
 public:
  explicit EClipboardException(const std::string& reason);
};

// A picture too large to hold, or a size that makes no sense.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// The system's text for an errno value, in Japanese whatever the locale;
// an error without a text of its own is named by its number.
std::string SysErrorMessage(int err);

}  // namespace lumikado
