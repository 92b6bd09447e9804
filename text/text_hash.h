// A hash of short texts, such as names and dates, for the tables that find
// them: the reading's numbers of texts and the views' own tables of names
// and dates share it.
#ifndef K10_TEXT_TEXT_HASH_H_
#define K10_TEXT_TEXT_HASH_H_

#include <cstdint>
#include <cstring>
#include <string_view>

// A hash of the bytes of a short text such as a name or a date, eight at a
// time; `seed` tells one text of a pair from the other.
inline std::uint64_t short_text_hash(std::string_view text, std::uint64_t seed) {
  std::uint64_t hash = seed ^ (text.size() * 0x9e3779b97f4a7c15u);
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xbf58476d1ce4e5b9u;
    hash ^= hash >> 31;
  };
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    mix(word);
  }
  std::uint64_t rest = 0;
  for (std::size_t shift = 0; at < text.size(); ++at, shift += 8) {
    rest |= std::uint64_t{static_cast<unsigned char>(text[at])} << shift;
  }
  mix(rest);
  hash *= 0x94d049bb133111ebu;
  return hash ^ (hash >> 29);
}

#endif  // K10_TEXT_TEXT_HASH_H_
