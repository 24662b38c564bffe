/*
 * Fills and recognises the message formats, in which "%s" stands for any text and "%d" for a whole
 * number. Format puts arguments in place of the markers. MatchesFormat checks a finished text
 * against a format by recursive matching.
 */
#include "platform/texts.h"

#include <cctype>
#include <initializer_list>
#include <string>

namespace lumikado::texts {

std::string Format(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Markers are filled in order. Once the arguments run out, any further markers are copied as
    // they stand, so Format("%d × %d", {"3"}) gives "3 × %d". Extra arguments are ignored.
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'd') && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

namespace {

// Matches text against format from the given positions, trying every length
// for a "%s" (formats are short and hold few of them).
bool MatchFrom(std::string_view text, std::string_view format) {
  if (format.empty()) return text.empty();
  if (format.size() >= 2 && format[0] == '%' && format[1] == 's') {
    // Splits are tried from the shortest up, so "a%sz" matches "abcz" with "bc".
    for (size_t n = 0; n <= text.size(); ++n)
      if (MatchFrom(text.substr(n), format.substr(2))) return true;
    return false;
  }
  if (format.size() >= 2 && format[0] == '%' && format[1] == 'd') {
    // An optional minus sign, then at least one digit. The digits are taken greedily and never
    // given back.
    size_t n = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits_from = n;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
    return n > digits_from && MatchFrom(text.substr(n), format.substr(2));
  }
  return !text.empty() && text[0] == format[0] && MatchFrom(text.substr(1), format.substr(1));
}

}  // namespace

bool MatchesFormat(std::string_view text, std::string_view format) {
  return MatchFrom(text, format);
}

}  // namespace lumikado::texts
