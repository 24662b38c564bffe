// Conversions and file helpers with the exact rules the program depends on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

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

// What tells one state of a file from another without reading it: which
// file it is (device and inode), its size and the times of its last change,
// to the nanosecond. A file renamed over it is another file; one written in
// place has another change time (ctime, which no program can set back).
struct TFileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_s = 0, modified_ns = 0;
  int64_t changed_s = 0, changed_ns = 0;
  bool operator==(const TFileIdentity&) const = default;
};
TFileIdentity FileIdentityOf(const struct stat& st);
// The file the path names now (links followed); nothing when it cannot be
// looked at.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);

// UTF-8 <-> UTF-16 for the few places that count characters.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace lumikado
