// Decimal numbers as the questionnaire has them: plain digits after an
// optional sign, no blanks, no grouping. The one reader of them for the
// interview's answers, the calendar's dates and the record reader's numbers.
#ifndef K10_QUESTIONNAIRE_DECIMAL_H_
#define K10_QUESTIONNAIRE_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number that a text starts with.
struct int32_read {
  std::size_t size = 0;    // the sign and the digits taken: every digit there is
  std::size_t digits = 0;  // how many of them are digits
  bool fits = false;       // at least one digit, and within 32 bits
  std::int32_t value = 0;  // when it fits
};

// Reads an optional "-" (or "+", when `plus_allowed`) and the digits that
// follow it at the start of `text`.
constexpr int32_read read_int32(std::string_view text, bool plus_allowed = false) {
  int32_read read;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (plus_allowed && !text.empty() && text[0] == '+')) read.size = 1;
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;  // stops growing past the limit, so it cannot overflow
  for (; read.size < text.size() && is_digit(text[read.size]); ++read.size, ++read.digits) {
    if (value <= limit) value = value * 10 + (text[read.size] - '0');
  }
  if (negative) value = -value;
  read.fits = read.digits > 0 && value >= -limit && value < limit;
  if (read.fits) read.value = static_cast<std::int32_t>(value);
  return read;
}

#endif  // K10_QUESTIONNAIRE_DECIMAL_H_
