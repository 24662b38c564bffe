/*
 * Turns the program's number texts into integers and back, rounds, divides, answers file and
 * folder questions through std::filesystem and stat, and converts between UTF-8 and UTF-16. Each
 * function stands alone: no state is shared and no call order is needed.
 */
#include "platform/sysutils.h"

#include <sys/stat.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/exceptions.h"

namespace lumikado {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int32_t StrToInt(const std::string& text) {
  // Spaces and tabs are trimmed from both ends first, so " 12\t" reads as 12.
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  // A hex prefix is either "$" or "0x"/"0X" and comes after any sign, as in "-$1A".
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Text that is empty, only blanks, only a sign or only a prefix is refused here.
  if (i >= n) throw EConvertError::NotAnInteger(text);
  int64_t value = 0;
  for (; i < n; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      throw EConvertError::NotAnInteger(text);
    }
    value = value * base + digit;
    // The magnitude is bounded on every digit, so int64_t never overflows. Decimal allows
    // 2147483648 so that "-2147483648" is accepted. Hex allows up to FFFFFFFF.
    if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) throw EConvertError::NotAnInteger(text);
  }
  if (base == 16) {
    // Hex keeps the 32-bit pattern: "$FFFFFFFF" gives -1, and "-$1" also gives -1 through the
    // unsigned negation.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
  }
  if (negative) value = -value;
  // A positive 2147483648 passed the loop's bound but is refused here.
  if (value > INT32_MAX) throw EConvertError::NotAnInteger(text);
  return static_cast<int32_t>(value);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t Round(double value) { return static_cast<int64_t>(std::nearbyint(value)); }
int64_t Round(long double value) { return static_cast<int64_t>(std::nearbyintl(value)); }

double FDiv(double a, double b) {
  if (b == 0.0) throw EZeroDivide();
  return a / b;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  // A failed lookup, a missing path or a folder all give false.
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string GetCurrentDir() {
  std::error_code ec;
  // On failure the error_code overload yields an empty path, so the result is "".
  std::string dir = std::filesystem::current_path(ec).string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool SetCurrentDir(const std::string& dir) {
  // An empty name is refused before anything is tried.
  if (dir.empty()) return false;
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  return !ec;
}

std::string ExtractFileDir(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
    const bool same = std::filesystem::equivalent(a, b, ec);
    // If either path is missing or the comparison fails, the two texts are compared instead.
    if (!ec) return same;
  }
  return a == b;
}

std::string ExpandFileName(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // For example, "/x/./y/../z" becomes "/x/z". If the path cannot be made absolute, it is returned
  // unchanged.
  return ec ? path : abs.lexically_normal().string();
}

TFileIdentity FileIdentityOf(const struct stat& st) {
  TFileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modified_s = st.st_mtim.tv_sec;
  id.modified_ns = st.st_mtim.tv_nsec;
  id.changed_s = st.st_ctim.tv_sec;
  id.changed_ns = st.st_ctim.tv_nsec;
  return id;
}

std::optional<TFileIdentity> FileIdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentityOf(st);
}

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      len = 3;
    } else {
      cp = c & 0x07;
      len = 4;
    }
    // A sequence cut short at the end of the text stops the conversion there. Continuation bytes
    // are not checked, only masked to their low six bits.
    if (i + len > s.size()) break;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    // Code points from U+10000 up become a surrogate pair: U+1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate is joined with the unit after it. For D83D DE00 this gives U+1F600, written
    // as four bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace lumikado
