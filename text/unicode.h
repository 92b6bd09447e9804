// Unicode for names: normalisation, the keys under which names match and
// sort, and what a name may hold. One implementation, over utf8proc, on every
// platform, so that a file gives the same clients wherever it is read.
#ifndef K10_TEXT_UNICODE_H_
#define K10_TEXT_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

// `text` in Unicode normalisation form C, so that a name typed composed or
// decomposed is stored as the same bytes. False when `text` is not UTF-8.
[[nodiscard]] bool to_nfc(std::string_view text, std::string* nfc);

// The form under which two names are the same client: NFC with full case
// folding, without default-ignorable code points ("ZOË", "zoë", a decomposed
// "Zoë" and "Zo" + U+200B + "ë" are one). Text that is not UTF-8 has only its
// ASCII letters folded.
void append_matching_key(std::string* key, std::string_view text);
inline std::string matching_key(std::string_view text) {
  std::string key;
  append_matching_key(&key, text);
  return key;
}

// The form under which names are sorted: case folded, with accents and other
// combining marks and default-ignorable code points set aside ("Ábalos" sorts
// as "abalos"). Text that is not UTF-8 has only its ASCII letters folded.
std::string sorting_key(std::string_view text);

// The columns that `text` takes on a terminal: two for a wide character (as
// in Chinese, Japanese and Korean), none for a combining mark or an invisible
// character, one for any other, and one for each byte that is not UTF-8.
std::size_t cell_width(std::string_view text);

// True for a name that a reader sees as it is stored: UTF-8 of assigned
// characters, none of them a control, a space or separator, a format or other
// default-ignorable character, a private-use character, a noncharacter or a
// letter that looks blank (the Hangul fillers, the blank Braille pattern); and
// not beginning with a combining mark. The joiners U+200C and U+200D may stand
// between two letters (the first perhaps with its marks), as some scripts need.
bool is_visible_name(std::string_view name);

#endif  // K10_TEXT_UNICODE_H_
