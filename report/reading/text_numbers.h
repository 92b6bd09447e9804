// Texts kept once each and numbered in the order first seen: the names and
// dates of a report's records, of which a file holds few distinct ones
// however many records it holds. Reading a record then costs one look-up a
// text, and everything worked out of a text (its day, what it shows of the
// order of dates, whether two records are copies) is keyed by its number.
#ifndef K10_REPORT_READING_TEXT_NUMBERS_H_
#define K10_REPORT_READING_TEXT_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class text_numbers {
 public:
  // The number of `text`, kept now when it is new.
  std::uint32_t number_of(std::string_view text) { return number_of(text, hash_of(text)); }
  // The same, `hash` being hash_of(text).
  std::uint32_t number_of(std::string_view text, std::uint32_t hash);
  static std::uint32_t hash_of(std::string_view text);
  // Asks the memory for where number_of will look for a text of `hash`,
  // without waiting for it: a caller that does other work in between finds
  // it at hand.
  void fetch_ahead(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  std::string_view text(std::uint32_t number) const {
    const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
    return std::string_view(texts_).substr(begin, ends_[number] - begin);
  }
  // How many texts are numbered: each number is below it.
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }

 private:
  void grow();

  std::string texts_;                // every text, one after another
  std::vector<std::uint64_t> ends_;  // where each ends in texts_
  // Open addressing: a text's hash in the high half and its number + 1 in
  // the low half, or 0.
  std::vector<std::uint64_t> slots_;
};

// The numbers of a record's names, among the names, and of its date, among
// the dates.
struct record_texts {
  std::uint32_t first_name = 0;
  std::uint32_t last_name = 0;
  std::uint32_t date = 0;
};

#endif  // K10_REPORT_READING_TEXT_NUMBERS_H_
