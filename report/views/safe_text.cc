#include "report/views/safe_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "text/unicode.h"

namespace {

// True when every byte of `text` is printable ASCII, 0x20 to 0x7e.
bool is_printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// True when `text` holds a comma, a semicolon, a quote or a line end: a
// semicolon too, as some spreadsheets split on it as well as on commas.
bool needs_csv_quotes(std::string_view text) {
  return text.find_first_of(",;\"\r\n") != std::string_view::npos;
}

}  // namespace

std::string_view printable_in(std::string_view text, std::string* room) {
  if (is_printable_ascii(text)) return text;
  *room = printable(text);
  return *room;
}

std::string_view printable_in(std::string_view text, std::string* room, std::size_t* width) {
  if (is_printable_ascii(text)) {
    *width = text.size();
    return text;
  }
  *room = printable(text);
  *width = display_width(*room);
  return *room;
}

std::string html_escaped(std::string_view text) {
  std::string escaped;
  for (char c : printable(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

char* put_csv_text(char* at, std::string_view text) {
  // A text that begins with the mark itself gets one too, so that a cell
  // that begins with `'` always has one that k10 put there.
  const char first = text.empty() ? '\0' : text.front();
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r' || first == '\'';
  const bool quoted = needs_csv_quotes(text);
  if (!quoted && !formula) return put_text(at, text);
  if (quoted) *at++ = '"';
  if (formula) *at++ = '\'';
  // Each quote inside is written twice.
  for (char c : text) {
    *at++ = c;
    if (c == '"') *at++ = '"';
  }
  if (quoted) *at++ = '"';
  return at;
}

void append_csv_text(std::string* out, std::string_view text) {
  const std::size_t start = out->size();
  out->resize(start + csv_cell_room(text));
  char* const end = put_csv_text(out->data() + start, text);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

std::string k6_text(std::optional<int> k6) { return k6 ? std::to_string(*k6) : std::string(no_k6); }

std::string signed_change(std::int64_t change) {
  return (change > 0 ? "+" : "") + std::to_string(change);
}

number_text::number_text(std::int64_t value, bool plus) {
  char* at = digits_;
  if (plus && value > 0) *at++ = '+';
  if (value >= 0 && value < 100) {  // a total, a K6, a change, as a rule
    if (value >= 10) *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
  } else {
    at = std::to_chars(at, std::end(digits_), value).ptr;
  }
  size_ = static_cast<std::size_t>(at - digits_);
}
