// Text taken from a record file, made safe for where it is shown: on a
// terminal (printable, from text/), in a spreadsheet or on a page.
#ifndef K10_REPORT_VIEWS_SAFE_TEXT_H_
#define K10_REPORT_VIEWS_SAFE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/printable.h"
#include "text/unicode.h"

// Copies `text` to `at`: the end. An empty text may have no bytes at all.
inline char* put_text(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// True when `text` holds a byte of 0x80 or more.
inline bool has_high_byte(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Columns that printable text takes on a terminal: one a character. ASCII,
// the usual case, is told here, one column a byte.
inline std::size_t display_width(std::string_view printable_text) {
  return has_high_byte(printable_text) ? cell_width(printable_text) : printable_text.size();
}

// `text` as printable() shows it: itself when that changes nothing, or else
// made in `room`.
std::string_view printable_in(std::string_view text, std::string* room);
// The same, with the columns it takes on a terminal in `width`.
std::string_view printable_in(std::string_view text, std::string* room, std::size_t* width);

// Printable text with &, <, >, " and ' written as HTML references.
std::string html_escaped(std::string_view text);

// A CSV cell (RFC 4180), quoted when it holds a comma, a semicolon, a quote
// or a line end. A text that a spreadsheet would take for a formula gets a
// leading single quote, and so does a text that begins with one: taking one
// leading single quote off a cell that has one gives the text as it was.
void append_csv_text(std::string* out, std::string_view text);

// The same cell written at `at`, which has room for csv_cell_room(text)
// characters: the end.
char* put_csv_text(char* at, std::string_view text);
// The most characters a CSV cell of `text` takes: both quotes, the mark of a
// formula and every character written twice.
constexpr std::size_t csv_cell_room(std::string_view text) { return 2 * text.size() + 3; }

// A K6 as shown in text and HTML: "-" for a record that cannot give one.
std::string k6_text(std::optional<int> k6);
constexpr std::string_view no_k6 = "-";

// Plain decimal, with a "+" before a rise.
std::string signed_change(std::int64_t change);

// A number in plain decimal, held in place: a cell made without allocating.
// `plus`: with a "+" before a rise, as signed_change writes it. Made of no
// number, it is empty.
class number_text {
 public:
  number_text() = default;
  explicit number_text(std::int64_t value, bool plus = false);
  explicit number_text(const std::optional<std::int64_t>& value, bool plus = false)
      : number_text(value ? number_text(*value, plus) : number_text()) {}
  std::string_view view() const { return std::string_view(digits_, size_); }
  operator std::string_view() const { return view(); }

 private:
  char digits_[24] = {};
  std::size_t size_ = 0;
};

#endif  // K10_REPORT_VIEWS_SAFE_TEXT_H_
