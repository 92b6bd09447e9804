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
#include "questionnaire/change.h"
#include "questionnaire/scoring.h"
#include "record/record_reader.h"
#include "record/void_file.h"
#include "report/dates.h"
#include "report/report.h"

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
// file order: those whose dates read as days by day (file order within one
// day), in the places the file gives them; one whose date does not read as a
// day keeps its own place. Positions in `days`.
std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days);

// Whether an assessment counts for a client's first, latest and changes: when
// any of the client's dates reads as a day, only those that do; otherwise all,
// in file order.
inline bool counts_for_change(bool by_date, const std::optional<calendar_day>& day) {
  return !by_date || day.has_value();
}

// One assessment as a view shows it. `record` holds the number, the details,
// the answers, the total and the band as stored; it outlives the row.
struct assessment_row {
  const stored_record* record = nullptr;
  std::string_view source;          // the file it was read from, as the report names it
  std::optional<calendar_day> day;  // the date as a day, when it reads as one
  std::optional<int> k6;
  std::optional<std::int64_t> change_from_previous;  // the same client's previous assessment
  std::optional<std::int64_t> change_from_first;     // the same client's first assessment
  std::optional<change_class> class_from_first;      // that change, classified
  // The others are by date, and this date does not read as a day: the row
  // keeps its place in the file, off the time line, with no change taken.
  bool date_unread = false;
  // Dated before the same client's latest so far in the file: its change is
  // left out, as the history takes it by date.
  bool entered_late = false;
  // The void in force on the record, for a row shown as voided.
  const void_mark* voided = nullptr;
};

// The row of a record, with its K6 and no changes.
assessment_row row_of(const stored_record& record);

// One client's assessments. The names are those of the first record, or those
// asked for when no record matched. In assessment_order; changes are taken
// between the rows that count for change, from the first of them.
struct client_history {
  std::string_view file;
  std::string_view first_name;
  std::string_view last_name;
  std::vector<assessment_row> rows;
  bool by_date = false;          // some date reads as a day
  bool several_sources = false;  // read from more than one file
  bool order_differs = false;    // by date, and not in the order of the file
  std::size_t dates_unread = 0;  // rows with date_unread
  std::size_t first = 0;         // the row changes are taken from
  std::size_t latest = 0;        // the last row that counts for change
  change_rule rule;
  dates_told dates;
  // The client's voided assessments, by date: shown apart, marked, counting
  // for nothing.
  std::vector<assessment_row> voided;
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
  std::optional<change_class> outcome;            // with two assessments or more that count
  std::optional<std::int64_t> days_since_latest;  // to the caseload's today
  unsigned attention = 0;                         // attention_reason flags
};

// Why a client needs attention, worst first.
enum attention_reason : unsigned {
  severe_latest = 1,  // the latest total is 30 or more
  deteriorated = 2,   // a significant deterioration since the first
  not_seen = 4,       // no assessment for more than the days allowed
};
constexpr std::int32_t attention_total = 30;

// The service's outcomes, as outcome reports give them: of the clients with
// two assessments or more, how many improved, did not change, deteriorated.
struct service_summary {
  std::uint64_t followed = 0;
  std::uint64_t improved = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t deteriorated = 0;
};

struct caseload {
  std::string_view file;
  std::vector<client_row> rows;        // in the order asked for: by name unless --sort
  std::vector<std::size_t> attention;  // rows that need attention, worst first
  service_summary summary;
  calendar_day as_of;
  std::int32_t not_seen_days = 90;
  change_rule rule;
  caseload_order sort = caseload_order::name;
  dates_told dates;
  std::uint64_t dates_read = 0;    // assessments whose dates read as days
  std::uint64_t dates_unread = 0;  // those whose dates do not, of clients with some that do
};

// The order of the list of every client, in words: "by name", ...
std::string_view sort_text(caseload_order order);

// When a client needs attention, in a sentence.
std::string attention_rule_text(const caseload& caseload);

// Why a client needs attention, in words, "; " between reasons.
std::string attention_text(const client_row& client);

// A change class as a report names it in a narrow column: "improved",
// "no change", "worse"; its full name is change_class_name().
std::string_view short_class_name(change_class kind);

// A change class as CSV and JSON carry it: "improvement", "no_change",
// "deterioration".
std::string_view change_class_code(change_class kind);

// The reasons a client needs attention as CSV and JSON carry them, a blank
// between: "latest_30_or_more", "deterioration", "not_seen".
std::string attention_codes(unsigned attention);

// The rule a change is classified by, in a sentence.
std::string change_rule_text(const change_rule& rule);

// A share of a whole in whole percent, rounded half up.
std::uint64_t percent_of(std::uint64_t part, std::uint64_t whole);

// Why some dates stay text, in a sentence; empty when every date reads as a
// day. `text_only`: no date read as a day; `unread`: how many did not, among
// others that did; the two endings say what that does.
std::string dates_note(const dates_told& dates, bool text_only, std::size_t unread,
                       std::string_view when_text, std::string_view when_unread);
// The same, for a client's history.
std::string dates_note(const client_history& history);

// A client's names as one, a blank between; a client id alone.
std::string full_name(std::string_view first_name, std::string_view last_name);

// A band as the report shows it: its name, and "over 50" for a total that
// ten answers cannot give (CSV keeps the name).
std::string_view shown_band(score_band band);

#endif  // K10_REPORT_ROWS_H_
