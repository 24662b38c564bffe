#include "platform/exceptions.h"

namespace lumikado {

EConvertError EConvertError::NotAnInteger(const std::string& text) {
  return EConvertError("''" + text + "'' は整数ではありません");
}

EZeroDivide::EZeroDivide() : Exception("0 による浮動小数点数除算") {}

EAssertionFailed::EAssertionFailed() : Exception("アサートの失敗") {}

EJPEG::EJPEG(int code) : Exception("JPEG エラー #" + std::to_string(code)) {}

EJPEG::EJPEG(int code, const std::string& explanation)
    : Exception("JPEG エラー #" + std::to_string(code) +
                (explanation.empty() ? std::string() : "\n" + explanation)) {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : Exception("ファイル " + path + " は開けません。 " + reason + " ") {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : Exception("ファイル \"" + path + "\" を作成できません。" + reason) {}

EClipboardException::EClipboardException(const std::string& reason)
    : Exception("クリップボード " + reason + " を開けません") {}

}  // namespace lumikado
