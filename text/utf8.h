// Reading UTF-8 a character at a time, for checking names and showing text.
#ifndef K10_TEXT_UTF8_H_
#define K10_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What some editors put before the first byte of a UTF-8 file.
constexpr std::string_view utf8_byte_order_mark = "\xef\xbb\xbf";

inline bool is_utf8_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when
// the byte there starts none (overlong forms, surrogates and values past
// U+10FFFF included).
inline std::size_t utf8_sequence(std::string_view text, std::size_t at, std::uint32_t* code_point) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  std::uint32_t value = 0;
  if (byte < 0x80) {
    *code_point = byte;
    return 1;
  } else if (byte >= 0xc2 && byte <= 0xdf) {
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
    if (!is_utf8_continuation(next)) return 0;
    value = (value << 6) | (next & 0x3f);
  }
  if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return length;
}

// The length of `text` without the character its last bytes begin, when the
// rest of that character is still to come: the lead byte of a sequence and
// fewer continuation bytes than it announces. Any other byte, valid or not,
// counts as whole.
inline std::size_t whole_characters_length(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 3 &&
         is_utf8_continuation(static_cast<unsigned char>(text[start - 1]))) {
    --start;
  }
  if (start == 0) return text.size();
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  std::size_t length = 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
  }
  return text.size() - (start - 1) < length ? start - 1 : text.size();
}

// Appends `code_point` (at most U+10FFFF) as UTF-8.
inline void append_utf8(std::string* out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  }
}

// C0 controls, DEL and C1 controls.
inline bool is_control(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
}

// Characters as a reader counts them: a byte that is not part of valid UTF-8
// counts as one.
inline std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += !is_utf8_continuation(static_cast<unsigned char>(c));
  return count;
}

inline bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The text with its ASCII capitals made small, every other byte kept: full
// case folding of ASCII text, and all that is folded of text that is not UTF-8.
inline void append_ascii_lowercase(std::string* out, std::string_view text) {
  const std::size_t start = out->size();
  out->append(text);
  for (std::size_t i = start; i < out->size(); ++i) {
    char& c = (*out)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string folded;
  append_ascii_lowercase(&folded, text);
  return folded;
}

#endif  // K10_TEXT_UTF8_H_
