// The records of the report's files read as one set: a record that is the
// same assessment as one read before (the same names, date, answers, total
// and band, whatever the line ends or byte-order mark of its file), in
// another file or earlier in the same one, is counted once, and each file
// tells how many of its records were already read.
#ifndef K10_REPORT_READING_RECORD_SET_H_
#define K10_REPORT_READING_RECORD_SET_H_

#include <cstdint>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "record/record_reader.h"
#include "report/reading/text_numbers.h"

// What tells the copies of an assessment apart from other assessments within
// one report: its fields, the texts by their numbers, hashed with
// MurmurHash64A under two seeds. Two assessments share it by chance about
// once in 2^108; it is never stored, and may change from one version to the
// next.
struct copies_key {
  std::uint64_t a = 0;
  std::uint64_t b = 0;

  bool operator==(const copies_key& other) const { return a == other.a && b == other.b; }
  bool operator!=(const copies_key& other) const { return !(*this == other); }
};

// The key of `record`, whose texts are numbered `texts`.
copies_key copies_key_of(const stored_record& record, const record_texts& texts);

// About how many records `bytes` of record files hold, at most: their size
// over that of the smallest record this program writes.
std::uint64_t records_in(std::uint64_t bytes);

class record_set {
 public:
  // `sources`: the files as the report names them, in the order read;
  // `bytes`: how many bytes they hold, as far as is known ahead (0 when not),
  // so that the table is made once at about the size it needs: every slot it
  // has is memory the system must hand over, and growing it costs each again.
  record_set(const std::vector<std::string>& sources, std::uint64_t bytes);

  // True when the record whose copies key is `key`, read now from `source`,
  // was read before; it is then counted among the source's duplicates.
  bool seen_before(const copies_key& key, std::size_t source);
  // The line that tells how many of `source`'s records were read before, and
  // where; empty when none were.
  std::string duplicates_line(std::size_t source) const;

  // Lets go of the records read, once every file is read: the duplicates
  // counted stay, and no record may be asked about again.
  void forget_records() { slots().swap(slots_); }

 private:
  // An assessment read, kept in an open-addressing table of 16 bytes a slot,
  // as a report may read millions of records: its copies key, with the number
  // of the source it was first read in in the top bits of `b`; both zero for
  // an empty slot.
  struct slot {
    std::uint64_t a;
    std::uint64_t b;
  };
  static constexpr int source_bits = 20;
  // Where the search for `a` starts in a table of `size` slots: the top half
  // of `a` scaled to the table, which then needs no size a power of two and
  // so asks no more memory of the system than the records expected need.
  static std::size_t first_slot(std::uint64_t a, std::size_t size) {
    if (size > std::size_t{0xffffffff}) return static_cast<std::size_t>(a % size);
    return static_cast<std::size_t>(((a >> 32) * size) >> 32);
  }
  void grow();

  const std::vector<std::string>& sources_;
  using slots = std::pmr::vector<slot>;
  slots slots_;  // at most three quarters full
  std::size_t count_ = 0;
  // For each source, how many of its records came first from each earlier source.
  std::vector<std::map<std::uint32_t, std::uint64_t>> duplicates_;
};

#endif  // K10_REPORT_READING_RECORD_SET_H_
