// Who a client is, in what order clients are listed, and how a client is
// named: the identity that matches records, the caseload's orders and the
// spelling shown.
#ifndef K10_REPORT_VIEWS_CLIENTS_H_
#define K10_REPORT_VIEWS_CLIENTS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/client_key.h"
#include "report/model/record_texts.h"
#include "text/text_hash.h"

struct client_row;

// No entry: no number found, the end of a chain of entries, or a client
// with none.
constexpr std::uint32_t no_entry = std::numeric_limits<std::uint32_t>::max();

// Numbers found by a hash and a test of what they number: open addressing,
// at most half full, so that a search meets an empty slot soon.
class hashed_numbers {
 public:
  // The number of hash `hash` that `same` takes for the one sought, or none.
  template <typename test>
  std::uint32_t find(std::uint64_t hash, test same) const {
    if (slots_.empty()) return no_entry;
    const std::size_t mask = slots_.size() - 1;
    for (auto at = static_cast<std::size_t>(hash) & mask; slots_[at].number != no_entry;
         at = (at + 1) & mask) {
      if (slots_[at].hash == hash && same(slots_[at].number)) return slots_[at].number;
    }
    return no_entry;
  }
  void add(std::uint64_t hash, std::uint32_t number) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(hash, number);
    ++count_;
  }

 private:
  struct slot {
    std::uint64_t hash = 0;
    std::uint32_t number = no_entry;
  };
  void place(std::uint64_t hash, std::uint32_t number) {
    const std::size_t mask = slots_.size() - 1;
    auto at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at].number != no_entry) at = (at + 1) & mask;
    slots_[at] = {hash, number};
  }
  void grow() {
    std::pmr::vector<slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const slot& s : old) {
      if (s.number != no_entry) place(s.hash, s.number);
    }
  }

  std::pmr::vector<slot> slots_;
  std::size_t count_ = 0;
};

// A hash of the bytes of a pair of names.
inline std::size_t names_hash(std::string_view first_name, std::string_view last_name) {
  return static_cast<std::size_t>(short_text_hash(first_name, 1) ^
                                  short_text_hash(last_name, 2) * 0x9e3779b97f4a7c15u);
}

// The client numbers of the spellings of names seen, by their bytes: most
// records spell their client's names as one before did, and are matched here
// without working out a client key.
class spelling_numbers {
 public:
  // The client of these names spelt so, or no_entry; `hash`: their names_hash.
  std::uint32_t find(std::string_view first_name, std::string_view last_name,
                     std::size_t hash) const {
    const std::uint32_t found = numbers_.find(hash, [&](std::uint32_t s) {
      const std::string_view text = std::string_view(text_).substr(all_[s].at);
      return text.substr(0, all_[s].first_size) == first_name &&
             text.substr(all_[s].first_size, all_[s].last_size) == last_name;
    });
    return found == no_entry ? no_entry : all_[found].client;
  }
  void add(std::string_view first_name, std::string_view last_name, std::size_t hash,
           std::uint32_t client) {
    all_.push_back({static_cast<std::uint32_t>(text_.size()),
                    static_cast<std::uint32_t>(first_name.size()),
                    static_cast<std::uint32_t>(last_name.size()), client});
    text_.append(first_name).append(last_name);
    numbers_.add(hash, static_cast<std::uint32_t>(all_.size() - 1));
  }

 private:
  struct spelling {
    std::uint32_t at, first_size, last_size, client;
  };
  std::pmr::string text_;  // every spelling's names, one after another
  std::pmr::vector<spelling> all_;
  hashed_numbers numbers_;
};

// The numbers of pairs of names by the numbers the reading gave them: as no
// two pairs share a hash, a pair is found without looking at its names.
class numbered_names {
 public:
  // The number of the pair of names of `texts`, or no_entry.
  std::uint32_t find(const record_texts& texts) const {
    return numbers_.find(numbered_names_hash(texts), [](std::uint32_t) { return true; });
  }
  void add(const record_texts& texts, std::uint32_t number) {
    numbers_.add(numbered_names_hash(texts), number);
  }

 private:
  hashed_numbers numbers_;
};

// Numbers the clients of a file from 0 in the order they first appear, so
// that a view keeps what it knows of each client in a vector. Memory grows
// with the clients and their names, never with the records.
class client_index {
 public:
  // The number of the client of these names; `added` tells whether the
  // client is new.
  std::size_t find_or_add(std::string_view first_name, std::string_view last_name, bool* added);
  std::size_t size() const { return hashes_.size(); }
  // The client's key, as client_key() gives it.
  std::string_view key(std::size_t client) const;

 private:
  void grow();

  std::string scratch_;
  std::pmr::string keys_;                   // every client's key, one after another
  std::pmr::vector<std::size_t> key_ends_;  // where each client's key ends in keys_
  std::pmr::vector<std::size_t> hashes_;    // the hash of each client's key
  std::pmr::vector<std::uint32_t> slots_;   // open addressing: a client's number + 1, or 0
};

// The order of names in the caseload: by their sorting keys (case folded,
// accents set aside), with each run of digits taken by its value, so that
// "P5" comes before "P49".
bool sorts_before(std::string_view a_key, std::string_view b_key);

// Bytes that compare as sorts_before compares the key they are made of, so
// that a long list sorts by plain comparisons: each run of digits as a digit,
// its length without leading zeros and those digits. A key ends in two zero
// bytes, and a zero byte inside it is written as 0 1, so that keys one after
// another compare as they would one by one, the first deciding.
void append_ordering_key(std::string* out, std::string_view key);
std::string ordering_key(std::string_view key);
// The ordering key of a name's sorting_key.
void append_name_ordering_key(std::string* out, std::string_view name);

// What makes a client to call urgent, in the order it counts: the higher
// latest total, then the larger rise (since the previous assessment or the
// episode's first, whichever is larger; none is the least), then the fewer
// days since seen (unknown days the most).
struct urgency {
  std::int32_t latest_total;
  std::int64_t rise;
  std::int64_t days_unseen;
};
urgency urgency_of(const client_row& client);

// Most urgent first.
inline bool more_urgent(const urgency& a, const urgency& b) {
  if (a.latest_total != b.latest_total) return a.latest_total > b.latest_total;
  if (a.rise != b.rise) return a.rise > b.rise;
  return a.days_unseen < b.days_unseen;
}

// A client's display name: the spelling most of its records have, the latest
// among equals. `counts` and `latest`: for each spelling, how many records
// have it and the position of the latest of them; the spelling's index.
std::size_t display_spelling(const std::vector<std::uint64_t>& counts,
                             const std::vector<std::size_t>& latest);

// A client's names as one, a blank between; a client id alone.
std::string full_name(std::string_view first_name, std::string_view last_name);
void append_full_name(std::string* out, std::string_view first_name, std::string_view last_name);

// How a client is named in a list: the names, or a record with no name by its place.
std::string client_label(const client_row& client);
void append_client_label(std::string* out, const client_row& client);

// The name given to a record with no name: "k10.txt record 3".
std::string unnamed_label(std::string_view source, std::uint64_t number);

#endif  // K10_REPORT_VIEWS_CLIENTS_H_
