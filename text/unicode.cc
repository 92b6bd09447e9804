/*
 * Maps names to their stored, matching and sorting forms, judges whether a name may be shown, and
 * counts terminal columns. The three mappings share one wrapper around utf8proc_map and differ in
 * its option flags; the two keys skip it for ASCII and fall back to ASCII folding when it fails.
 * The name check and the column count instead walk the text with utf8_sequence, one code point at
 * a time, and look up utf8proc's properties for each. No state is kept between calls.
 */
#include "text/unicode.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "text/utf8.h"

namespace {

// The text mapped by utf8proc with `options`; false when it is not UTF-8.
bool utf8proc_mapped(std::string_view text, int options, std::string* mapped) {
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                             static_cast<utf8proc_ssize_t>(text.size()), &result,
                                             static_cast<utf8proc_option_t>(options));
  // utf8proc_map allocates the result with malloc, so it must go back through free, on every
  // return path and also if assign throws.
  const std::unique_ptr<utf8proc_uint8_t, void (*)(void*)> owner(result, &std::free);
  // A negative size is an error code; `mapped` is left untouched, which lets callers fall back to
  // the original text.
  if (size < 0) return false;
  mapped->assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(size));
  return true;
}

bool is_letter(utf8proc_category_t category) {
  switch (category) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool is_mark(utf8proc_category_t category) {
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
}

// Categories no name holds: controls, spaces and separators, format
// characters, surrogates, private use, and unassigned code points, the
// noncharacters among them.
bool is_refused_category(utf8proc_category_t category) {
  switch (category) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

// Letters and symbols that show as nothing at all.
bool looks_blank(std::uint32_t code_point) {
  switch (code_point) {
    case 0x115f:  // HANGUL CHOSEONG FILLER
    case 0x1160:  // HANGUL JUNGSEONG FILLER
    case 0x2800:  // BRAILLE PATTERN BLANK
    case 0x3164:  // HANGUL FILLER
    case 0xffa0:  // HALFWIDTH HANGUL FILLER
      return true;
    default:
      return false;
  }
}

bool is_joiner(std::uint32_t code_point) { return code_point == 0x200c || code_point == 0x200d; }

utf8proc_category_t category_of(std::uint32_t code_point) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(code_point));
}

}  // namespace

bool to_nfc(std::string_view text, std::string* nfc) {
  return utf8proc_mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE, nfc);
}

void append_matching_key(std::string* key, std::string_view text) {
  // ASCII is already composed, holds nothing ignorable, and folds by its letters alone.
  std::string folded;
  // The mapping goes into a local string because assign would overwrite what `key` already holds;
  // this function must append.
  if (is_ascii(text) ||
      !utf8proc_mapped(text,
                       UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE,
                       &folded)) {
    append_ascii_lowercase(key, text);
    return;
  }
  key->append(folded);
}

std::string sorting_key(std::string_view text) {
  if (is_ascii(text)) return ascii_lowercase(text);
  std::string key;
  // Decomposing comes first so that accents become marks of their own to strip: U+00C1 splits into
  // "A" and U+0301, the mark goes, and "a" remains. Names that differ by accents alone thus share
  // a key, so it orders names but can't identify them.
  if (utf8proc_mapped(text,
                      UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD |
                          UTF8PROC_STRIPMARK | UTF8PROC_IGNORE,
                      &key)) {
    return key;
  }
  return ascii_lowercase(text);
}

// An empty name passes, as the loop never runs.
bool is_visible_name(std::string_view name) {
  bool after_letter = false;  // the code point before is a letter, or a mark after one
  bool joiner_pending = false;
  for (std::size_t at = 0; at < name.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(name, at, &code_point);
    if (length == 0) return false;
    const utf8proc_category_t category = category_of(code_point);
    // A second joiner fails here too, its category being a format character and not a letter.
    if (joiner_pending && !is_letter(category)) return false;
    joiner_pending = false;
    // Joiners are tested before the refused categories, which would otherwise reject them as
    // format characters.
    if (is_joiner(code_point)) {
      if (!after_letter) return false;
      joiner_pending = true;
      after_letter = false;
    } else {
      // The ignorable flag catches what categories miss: U+FE0F, a variation selector, counts as a
      // mark.
      if (is_control(code_point) || is_refused_category(category) || looks_blank(code_point) ||
          utf8proc_get_property(static_cast<utf8proc_int32_t>(code_point))->ignorable) {
        return false;
      }
      // A mark leaves after_letter as it was, so letter, mark, joiner, letter is accepted, while
      // digit, mark, joiner is not.
      if (is_mark(category)) {
        if (at == 0) return false;
      } else {
        after_letter = is_letter(category);
      }
    }
    at += length;
  }
  // A joiner at the very end has no letter after it.
  return !joiner_pending;
}

std::size_t cell_width(std::string_view text) {
  if (is_ascii(text)) return text.size();
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, at, &code_point);
    if (length == 0) {
      ++width;
      // Stepping a single byte lets a valid sequence right after the bad byte still be read whole:
      // "\xff\xc3\xab" takes 1 + 1 = 2 columns.
      ++at;
      continue;
    }
    const int cells = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
    width += cells > 0 ? static_cast<std::size_t>(cells) : 0;
    at += length;
  }
  return width;
}
