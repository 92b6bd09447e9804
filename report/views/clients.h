// Who a client is, in what order clients are listed, and how a client is
// named: the identity that matches records, the caseload's orders and the
// spelling shown.
#ifndef K10_REPORT_VIEWS_CLIENTS_H_
#define K10_REPORT_VIEWS_CLIENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/assessment.h"

struct client_row;

// Who a record is about: the pair of names, equal after normalisation and
// case folding, so that "ann LEE" and "Ann Lee" are one client.
std::string client_key(std::string_view first_name, std::string_view last_name);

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
  std::string keys_;                   // every client's key, one after another
  std::vector<std::size_t> key_ends_;  // where each client's key ends in keys_
  std::vector<std::size_t> hashes_;    // the hash of each client's key
  std::vector<std::uint32_t> slots_;   // open addressing: a client's number + 1, or 0
};

// True for a record with no first and no last name, which is no client to
// match others with.
inline bool has_no_name(const assessment& fields) {
  return fields.first_name.empty() && fields.last_name.empty();
}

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

// Most urgent first: the higher latest total, then the larger rise, then the
// longer unseen.
bool more_urgent(const client_row& a, const client_row& b);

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
