#include "text/printable.h"

#include <cstdint>

#include "text/utf8.h"

namespace {

// The marks and embeddings that turn text right to left or back; shown, they
// could make "34" read "43" or move the cells around them.
bool is_bidi_control(std::uint32_t code_point) {
  return code_point == 0x061c || code_point == 0x200e || code_point == 0x200f ||
         (code_point >= 0x202a && code_point <= 0x202e) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

}  // namespace

std::string printable(std::string_view text) {
  // Printable ASCII, the usual case, is shown as it is.
  bool plain = true;
  for (char c : text) plain &= c >= 0x20 && c < 0x7f;
  if (plain) return std::string(text);
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, at, &code_point);
    const bool control = is_control(code_point) || is_bidi_control(code_point);
    if (length == 0 || control) {
      shown.push_back('?');
      at += length == 0 ? 1 : length;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}
