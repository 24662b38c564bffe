// Conversions and file helpers with the exact rules the program depends on.
#pragma once

#include <cstdint>
#include <string>

namespace lumikado {

// Decimal integer text to a 32-bit integer, as the platform reads it:
// optional sign, optional "$"/"0x" hex prefix, surrounding blanks allowed.
// Anything else raises EConvertError with the text in its message.
int32_t StrToInt(const std::string& text);
std::string IntToStr(int64_t value);

// Round to nearest, halves to the even neighbour (the FPU's default mode).
int64_t Round(double value);
int64_t Round(long double value);

// Floating-point division that raises EZeroDivide on a zero divisor.
double FDiv(double a, double b);

// 32-bit signed product that wraps, as the program's integer arithmetic does.
inline int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

bool FileExists(const std::string& path);  // a file, not a folder; follows links
std::string GetCurrentDir();               // no trailing separator, "/" for the root
// Makes `dir` the current directory; false when it cannot be entered
// (nothing changes then).
bool SetCurrentDir(const std::string& dir);
// The folder of a path, without a trailing separator ("/" for the root).
std::string ExtractFileDir(const std::string& path);
// Whether two paths name the same file: the same file on disk when both
// exist (another spelling, a link), else the same path.
bool SameFile(const std::string& a, const std::string& b);
std::string ExpandFileName(const std::string& path);

// UTF-8 <-> UTF-16 for the few places that count characters.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace lumikado
