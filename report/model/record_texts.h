// The numbers the reading gives a record's names and date: within one report
// equal texts have equal numbers, counted from 0 in the order first read, so
// that a view may find what it knows of them without their bytes.
#ifndef K10_REPORT_MODEL_RECORD_TEXTS_H_
#define K10_REPORT_MODEL_RECORD_TEXTS_H_

#include <cstdint>

// The numbers of a record's names, among the names, and of its date, among
// the dates.
struct record_texts {
  std::uint32_t first_name = 0;
  std::uint32_t last_name = 0;
  std::uint32_t date = 0;
};

// A hash of a record's pair of name numbers that no other pair shares: the
// pair as one word, mixed by steps that each lose nothing.
inline std::uint64_t numbered_names_hash(const record_texts& texts) {
  std::uint64_t hash =
      (std::uint64_t{texts.first_name} << 32 | texts.last_name) * 0x9e3779b97f4a7c15u;
  return hash ^ hash >> 32;
}

#endif  // K10_REPORT_MODEL_RECORD_TEXTS_H_
