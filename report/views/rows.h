// What the views compute and the formats render: one row for each assessment
// shown, one row for each client in the caseload.
#ifndef K10_REPORT_VIEWS_ROWS_H_
#define K10_REPORT_VIEWS_ROWS_H_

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
#include "report/views/dates.h"
#include "report/views/options.h"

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

// Bytes that compare as sorts_before compares the key they are made of, so
// that a long list sorts by plain comparisons: each run of digits as a digit,
// its length without leading zeros in four bytes, and those digits.
std::string ordering_key(std::string_view key);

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

// Episodes of care: an assessment more than `gap` days after the client's
// previous one starts a new episode. Given a client's days in assessment_order
// and whether any reads as a day, the number of each assessment's episode,
// from 1; 0 for one that counts for no change (a date that is no day among
// days), which belongs to no episode. A client none of whose dates reads as a
// day has one episode.
std::vector<std::uint32_t> episode_numbers(const std::vector<std::optional<calendar_day>>& days,
                                           bool by_date, std::int32_t gap);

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
  // The episode of care it belongs to, from 1; none when its date is no day
  // among days. Changes are taken within an episode.
  std::optional<std::uint32_t> episode;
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

// One episode of care in a client's history: positions in its rows.
struct episode_span {
  std::size_t first = 0;   // the row its changes are taken from
  std::size_t latest = 0;  // its last row that counts for change
  std::size_t count = 0;   // its assessments
};

// One client's assessments. The names are the client's display_name, or those
// asked for when no record matched. In assessment_order; changes are taken
// between the rows that count for change, within each episode, from its first.
struct client_history {
  std::string_view file;
  std::string_view first_name;
  std::string_view last_name;
  std::vector<assessment_row> rows;
  std::vector<episode_span> episodes;  // in order; the last is the current one
  bool by_date = false;                // some date reads as a day
  bool several_sources = false;        // read from more than one file
  bool order_differs = false;          // by date, and not in the order of the file
  std::size_t dates_unread = 0;        // rows with date_unread
  std::size_t first = 0;               // the current episode's first row
  std::size_t latest = 0;              // the current episode's last row that counts for change
  change_rule rule;
  std::int32_t episode_gap = 90;
  dates_told dates;
  // The period asked for, and how many of the client's records lie outside it.
  std::optional<calendar_day> from;
  std::optional<calendar_day> to;
  std::uint64_t outside_period = 0;
  // The client's voided assessments, by date: shown apart, marked, counting
  // for nothing.
  std::vector<assessment_row> voided;
};

// One client of the caseload: the display_name, and the current episode's
// first and latest assessment (by date when any date of the client reads as a
// day, otherwise in file order), and the change from one to the other.
struct client_row {
  std::string first_name;
  std::string last_name;
  // A record with no name is a client of its own, named by its place: its
  // file and number ("k10.txt record 3"); empty for every other client.
  std::string unnamed;
  std::uint64_t count = 0;    // assessments in the current episode
  std::uint32_t episode = 1;  // the current episode's number, from 1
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
  // Not seen for more than the days allowed, with a latest total under
  // lapse_total: treatment that ended, not a client to call.
  bool ended = false;
  // The days since the latest depend on the order of day and month, which the
  // dates cannot decide: counted from the later of the two readings.
  bool days_undecided = false;
};

// Why a client needs attention.
enum attention_reason : unsigned {
  severe_latest = 1,  // the latest total is 30 or more
  deteriorated = 2,   // a significant deterioration in the current episode
  not_seen = 4,       // no assessment for more than the days allowed, while distressed
};
constexpr std::int32_t attention_total = 30;
// A client not seen for long needs attention only with a latest total of
// this or more; under it, the client is listed as ended.
constexpr std::int32_t lapse_total = 20;

// Most urgent first: the higher latest total, then the larger rise, then the
// longer unseen.
bool more_urgent(const client_row& a, const client_row& b);

// The service's outcomes, as outcome reports give them: of the episodes of
// care with two assessments or more, how many improved, did not change,
// deteriorated.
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
  std::int32_t episode_gap = 90;
  // The summary counts the episodes whose latest assessment lies in this period.
  std::optional<calendar_day> from;
  std::optional<calendar_day> to;
  std::uint64_t ended = 0;           // clients listed as ended
  std::uint64_t days_undecided = 0;  // clients with days_undecided
  std::uint64_t not_judged = 0;      // clients with no days since the latest
  std::uint64_t unnamed = 0;         // records with no name
  std::uint64_t after_as_of = 0;     // assessments dated after as_of, left out
  bool as_of_given = false;
};

// The order of the list of every client, in words: "by name", ...
std::string_view sort_text(caseload_order order);

// When a client needs attention, in a sentence.
std::string attention_rule_text(const caseload& caseload);

// The attention list's heading: "Needs attention: 13 of 44 clients; 22 ended
// well", never "none" while some client could not be judged.
std::string attention_heading(const caseload& caseload);

// What the heading leaves out or could not judge, in sentences: clients whose
// days rest on an undecided order of dates, clients with no days, records with
// no name, assessments after --as-of; empty when nothing.
std::string attention_notes(const caseload& caseload);

// The heading of the clients listed as ended: "Ended well: 22 clients not
// seen for more than 90 days, with a latest total under 20".
std::string ended_rule_text(const caseload& caseload);

// When some client has had more than one episode of care, a sentence that
// says the list shows the current one's; empty otherwise.
std::string current_episode_note(const caseload& caseload);

// The outcomes' heading: "of 3 episodes of care with two assessments or
// more", with the period they ended in.
std::string outcomes_text(const caseload& caseload);

// A history's episodes, in a sentence; empty with one episode.
std::string episodes_note(const client_history& history);

// One episode's outcome: "first total 34, latest total 15, change -19:
// significant improvement", or "first total 34; one assessment, so no change
// yet".
std::string episode_outcome(const client_history& history, const episode_span& episode);

// After "No records for NAME in FILE": the period asked for, and how many of
// the client's records lie outside it; empty without a period.
std::string outside_period_text(const client_history& history);

// Said of a client whose days rest on an order of dates nothing decides.
constexpr std::string_view dates_both_ways = "dates read both ways";

// A client's display name: the spelling most of its records have, the latest
// among equals. `counts` and `latest`: for each spelling, how many records
// have it and the position of the latest of them; the spelling's index.
std::size_t display_spelling(const std::vector<std::uint64_t>& counts,
                             const std::vector<std::size_t>& latest);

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

// How a client is named in a list: the names, or a record with no name by its place.
std::string client_label(const client_row& client);

// The name given to a record with no name: "k10.txt record 3".
std::string unnamed_label(std::string_view source, std::uint64_t number);

// True for a record with no first and no last name, which is no client to
// match others with.
inline bool has_no_name(const assessment& fields) {
  return fields.first_name.empty() && fields.last_name.empty();
}

// A band as the report shows it: its name, and "over 50" for a total that
// ten answers cannot give (CSV keeps the name).
std::string_view shown_band(score_band band);

#endif  // K10_REPORT_VIEWS_ROWS_H_
