/*
 * Prepares text for a report's outputs: terminal lines, HTML, and CSV cells. printable is the
 * base: it decodes the text one UTF-8 sequence at a time and puts '?' for what is invalid or a
 * control character. display_width expects its result, and html_escaped runs it before escaping.
 * append_csv_text works on the raw text instead, so line ends and odd bytes stay in the cell.
 */
#include "record/report_text.h"

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when
// the byte there starts none.
std::size_t utf8_sequence(std::string_view text, std::size_t at, std::uint32_t* code_point) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  std::uint32_t value = 0;
  if (byte < 0x80) {
    *code_point = byte;
    return 1;
  } else if (byte >= 0xc2 && byte <= 0xdf) {
    // A first byte of 0xc0 or 0xc1 could start only overlong forms, and one above 0xf4 only values
    // past 0x10ffff, so neither has a branch.
    length = 2, lowest = 0x80, value = byte & 0x1f;
  } else if (byte >= 0xe0 && byte <= 0xef) {
    length = 3, lowest = 0x800, value = byte & 0x0f;
  } else if (byte >= 0xf0 && byte <= 0xf4) {
    length = 4, lowest = 0x10000, value = byte & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(next)) return 0;
    // Each continuation byte adds six bits: 0xc3 0xa9 gives (3 << 6) | 0x29, which is 0xe9.
    value = (value << 6) | (next & 0x3f);
  }
  // Refuses overlong forms, such as 0xe0 0x80 0x80 for 0, and surrogates, which UTF-8 does not
  // allow.
  if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, at, &code_point);
    // 0x80 to 0x9f are controls too, though they take two bytes; such a pair becomes a single '?'.
    const bool control = code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
    if (length == 0 || control) {
      shown.push_back('?');
      // An invalid byte is passed alone, so the loop moves on and a good sequence right after it
      // is still found.
      at += length == 0 ? 1 : length;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

std::size_t display_width(std::string_view printable_text) {
  std::size_t width = 0;
  for (char c : printable_text) width += !is_continuation(static_cast<unsigned char>(c));
  return width;
}

std::string html_escaped(std::string_view text) {
  std::string escaped;
  // Going byte by byte is enough: the five characters escaped are ASCII and never occur inside a
  // longer UTF-8 sequence.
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

void append_csv_text(std::string* out, std::string_view text) {
  const char first = text.empty() ? '\0' : text.front();
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r';
  bool quoted = false;
  for (char c : text) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (quoted) out->push_back('"');
  // Comes after the opening quote, so that it is read as part of the cell.
  if (formula) out->push_back('\'');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  if (quoted) out->push_back('"');
}

// No value shows as "-", which keeps it apart from a score of 0.
std::string k6_text(std::optional<int> k6) { return k6 ? std::to_string(*k6) : "-"; }

std::string signed_change(std::int64_t change) {
  return (change > 0 ? "+" : "") + std::to_string(change);
}
