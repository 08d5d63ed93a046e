#include "tessview/core/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tessview {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool isDecimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  size_t digits = 0;
  for (; i < s.size() && isDigit(s[i]); ++i)
    ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isDigit(s[i]); ++i)
      ++digits;
  if (digits == 0)
    return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
      ++i;
    size_t exponent = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
      ++exponent;
    if (exponent == 0)
      return false;
  }
  return i == s.size();
}

bool readDecimal(std::string_view text, float& value) {
  if (!isDecimal(text))
    return false;
  // from_chars takes no plus sign; the rest is the form checked above.
  const bool negative = text[0] == '-';
  const std::string_view digits = text.substr(text[0] == '+' ? 1 : 0);
  float f = 0.0f;
  const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), f);
  if (read.ec == std::errc()) {
    value = f;
    return true;
  }
  // Out of a float's range: through a double, whose range is far wider,
  // unless the value is beyond that too.
  double d = 0.0;
  const auto wide = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  bool tiny;
  if (wide.ec == std::errc()) {
    tiny = std::fabs(d) < 1.0;
  } else {
    const size_t e = text.find_first_of("eE");
    tiny = e != std::string_view::npos && text.size() > e + 1 && text[e + 1] == '-';
  }
  if (!tiny)
    return false;
  value = wide.ec == std::errc() ? static_cast<float>(d) : 0.0f;
  if (value == 0.0f)
    value = negative ? -0.0f : 0.0f;
  return true;
}

} // namespace tessview
