// What the views compute and the formats render: one row for each assessment
// shown, one row for each client in the caseload.
#ifndef K10_REPORT_ROWS_H_
#define K10_REPORT_ROWS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "questionnaire/scoring.h"
#include "record/record_reader.h"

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

// The order of names in the caseload: by their sorting keys (case folded,
// accents set aside), with each run of digits taken by its value, so that
// "P5" comes before "P49".
bool sorts_before(std::string_view a_key, std::string_view b_key);

// How far a total moved from an earlier one; the one place a change is taken.
std::int64_t total_change(std::int32_t earlier, std::int32_t later);

// The order in which a client's assessments are told, given their days in
// file order: by day when every one of them reads as a day, with the file's
// order among those of one day; otherwise the file's order. The first is the
// client's first assessment, the last the latest. Positions in `days`.
std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days);

// One assessment as a view shows it. `record` holds the number, the details,
// the answers, the total and the band as stored; it outlives the row.
struct assessment_row {
  const stored_record* record = nullptr;
  std::optional<calendar_day> day;  // the date as a day, when it reads as one
  std::optional<int> k6;
  std::optional<std::int64_t> change_from_previous;  // the same client's previous assessment
  std::optional<std::int64_t> change_from_first;     // the same client's first assessment
};

// The row of a record, with its K6 and no changes.
assessment_row row_of(const stored_record& record);

// One client's assessments. The names are those of the first record, or those
// asked for when no record matched. When every date reads as a day, the rows
// are in order of date (file order for the same day); otherwise in file order.
struct client_history {
  std::string_view file;
  std::string_view first_name;
  std::string_view last_name;
  std::vector<assessment_row> rows;
  bool by_date = false;
  bool order_differs = false;  // by date, and not in the order of the file
};

// One client of the caseload: names as first stored, the first and latest
// assessment (by date when every date of the client reads as a day, otherwise
// in file order), and the change from one to the other.
struct client_row {
  std::string first_name;
  std::string last_name;
  std::uint64_t count = 0;
  std::string first_date;
  std::optional<calendar_day> first_day;
  std::int32_t first_total = 0;
  std::string latest_date;
  std::optional<calendar_day> latest_day;
  std::int32_t latest_total = 0;
  score_band latest_band = score_band::well;
  std::int64_t change = 0;
};

struct caseload {
  std::string_view file;
  std::vector<client_row> rows;  // sorted by last name, then first name
};

// A band as the report shows it: its name, and "over 50" for a total that
// ten answers cannot give (CSV keeps the name).
std::string_view shown_band(score_band band);

#endif  // K10_REPORT_ROWS_H_
