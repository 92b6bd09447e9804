// Texts kept once each and numbered in the order first seen: the names and
// dates of a report's records, of which a file holds few distinct ones
// however many records it holds. Reading a record then costs one look-up a
// text, and everything worked out of a text (its day, what it shows of the
// order of dates, whether two records are copies) is keyed by its number.
#ifndef K10_REPORT_READING_TEXT_NUMBERS_H_
#define K10_REPORT_READING_TEXT_NUMBERS_H_

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/record_texts.h"

class text_numbers {
 public:
  // The number of `text`, kept now when it is new.
  std::uint32_t number_of(std::string_view text) { return number_of(text, hash_of(text)); }
  // The same, `hash` being hash_of(text).
  std::uint32_t number_of(std::string_view text, std::uint64_t hash);
  static std::uint64_t hash_of(std::string_view text);

  std::string_view text(std::uint32_t number) const { return entry_at(starts_[number]); }
  // How many texts are numbered: each number is below it.
  std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size()); }

 private:
  // A slot holds the top bits of its text's hash over where the text's
  // entry starts in texts_, plus 1; 0 when empty.
  static constexpr int start_bits = 40;
  static constexpr std::uint64_t start_mask = (std::uint64_t{1} << start_bits) - 1;
  // An entry: the text's number and size, four bytes each, then its bytes.
  static constexpr std::size_t header = 8;

  std::string_view entry_at(std::uint64_t start) const {
    std::uint32_t size;
    std::memcpy(&size, texts_.data() + start + 4, sizeof size);
    return std::string_view(texts_.data() + start + header, size);
  }
  void grow();

  // Every text's entry, one after another.
  std::pmr::string texts_;
  std::pmr::vector<std::uint64_t> starts_;  // by number: where its entry starts
  std::pmr::vector<std::uint64_t> slots_;   // open addressing, at most half full
};

#endif  // K10_REPORT_READING_TEXT_NUMBERS_H_
