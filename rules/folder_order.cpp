#include "rules/folder_order.h"

#include <algorithm>
#include <cstddef>

namespace lumikado::io {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters without their case; every other byte as it is (the bytes of
// a UTF-8 character keep their order).
unsigned char Folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return Folded(a) == Folded(b); });
}

// <0, 0 or >0 as a sorts before, with or after b in natural order.
int CompareNatural(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Two numbers: leading zeros count for nothing, then the longer number
      // is the larger, then the first differing digit decides.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const size_t a0 = i, b0 = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      const std::string_view na = a.substr(a0, i - a0), nb = b.substr(b0, j - b0);
      if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
      if (const int c = na.compare(nb); c != 0) return c;
      continue;
    }
    const unsigned char ca = Folded(a[i]), cb = Folded(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const bool a_left = i < a.size(), b_left = j < b.size();
  return static_cast<int>(a_left) - static_cast<int>(b_left);
}

// The name without its extension, and the extension with its dot. A leading
// dot starts no extension.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool IsFolderPhoto(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.starts_with("k-")) return false;
  return EndsWithFolded(name, ".jpg") || EndsWithFolded(name, ".jpeg");
}

bool NaturalLess(std::string_view a, std::string_view b) {
  const auto [stem_a, ext_a] = SplitExtension(a);
  const auto [stem_b, ext_b] = SplitExtension(b);
  if (const int c = CompareNatural(stem_a, stem_b); c != 0) return c < 0;
  if (const int c = CompareNatural(ext_a, ext_b); c != 0) return c < 0;
  return a < b;
}

std::optional<std::string> NeighbourPhoto(const std::vector<std::string>& names,
                                          std::string_view from, int step) {
  std::optional<std::string> best;
  for (const std::string& name : names) {
    if (!IsFolderPhoto(name)) continue;
    // The nearest name on the asked side of `from`: the smallest of those
    // after it, or the largest of those before it.
    if (step > 0 && NaturalLess(from, name) && (!best || NaturalLess(name, *best))) best = name;
    if (step < 0 && NaturalLess(name, from) && (!best || NaturalLess(*best, name))) best = name;
  }
  return best;
}

}  // namespace lumikado::io
