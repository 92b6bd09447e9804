// What the views compute and the formats render, as plain structs: one row
// for each assessment shown, a client's history, one row for each client in
// the caseload. (clients.h is included for the readers of the files, which
// match clients by client_key.)
#ifndef K10_REPORT_VIEWS_ROWS_H_
#define K10_REPORT_VIEWS_ROWS_H_

#include <array>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "questionnaire/change.h"
#include "questionnaire/scoring.h"
#include "record/record_reader.h"
#include "record/void_file.h"
#include "report/model/dates.h"
#include "report/model/options.h"
#include "report/views/clients.h"

// How far a total moved from an earlier one; the one place a change is taken.
std::int64_t total_change(std::int32_t earlier, std::int32_t later);

// The order in which a client's assessments are told, given their days in
// file order: those whose dates read as days by day (file order within one
// day), in the places the file gives them; one whose date does not read as a
// day keeps its own place. Positions in `days`.
std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days);
// The same into `order`, with `room` to work in, for a caller that orders
// client after client in the same memory.
void assessment_order(const std::vector<std::optional<calendar_day>>& days,
                      std::vector<std::size_t>* order, std::vector<std::size_t>* room);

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
void episode_numbers(const std::vector<std::optional<calendar_day>>& days, bool by_date,
                     std::int32_t gap, std::vector<std::uint32_t>* numbers);

// One assessment as a view shows it. `record` holds the number, the details,
// the answers, the total and the band as stored; it outlives the row.
struct assessment_row {
  const stored_record* record = nullptr;
  std::string_view source;          // the file it was read from, as the report names it
  std::optional<calendar_day> day;  // the date as a day, when it reads as one
  std::optional<int> k6;
  std::optional<std::int64_t> change_from_previous;  // the same client's previous assessment
  std::optional<std::int64_t> change_from_first;     // the same client's first assessment
  // Days since the same client's previous assessment whose date is a day, in
  // any episode (a history's rows by date only): the gap a new episode begins after.
  std::optional<std::int64_t> days_since_previous;
  std::optional<change_class> class_from_first;  // that change, classified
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

// How text and HTML show the change of a client with one assessment, which
// has none: never a 0 that reads as stable. CSV leaves the cell empty, JSON
// gives null.
constexpr std::string_view no_change_shown = "\u2013";

// The caseload's lists a client can stand in, apart from every client's.
enum class caseload_list : std::uint8_t {
  none,     // in care with no reason to call, ended well, or not judged
  call,     // in care (seen within --not-seen days) with a reason to call
  lost,     // not seen for more than --not-seen days, while distressed
  closure,  // not seen for more than --closure-after days, while distressed
};

// One client of the caseload: the display_name, and the current episode's
// first and latest assessment, and the change from one to the other. When
// any of the client's dates reads as a day, first and latest are by date,
// among the assessments whose dates do; otherwise in file order.
// Its texts are views into what the caseload view keeps, which outlives the
// rows it hands to a renderer.
struct client_row {
  std::string_view first_name;
  std::string_view last_name;
  // A record with no name is a client of its own, named by its place: its
  // file and number ("k10.txt record 3"); empty for every other client.
  std::string_view unnamed;
  std::string_view first_date;
  std::string_view latest_date;
  // The date as typed of the assessment before the latest in the current
  // episode; empty with one assessment.
  std::string_view previous_date;
  std::optional<calendar_day> first_day;
  std::optional<calendar_day> latest_day;
  // From the first to the latest, with two assessments or more that count;
  // none with one, which shows no change rather than a calm 0.
  std::optional<std::int32_t> change;
  // From the assessment before the latest in the current episode; none with
  // one assessment.
  std::optional<std::int32_t> change_from_previous;
  // Of a client in a later episode: where the episode before ended, and the
  // days between its latest and this episode's first (none when not known).
  std::optional<std::int32_t> earlier_episode_latest;
  std::optional<std::int32_t> days_away;
  std::optional<std::int32_t> days_since_latest;  // to the caseload's today
  std::uint32_t count = 0;                        // assessments in the current episode
  std::uint32_t episode = 1;                      // the current episode's number, from 1
  std::int32_t first_total = 0;
  std::int32_t latest_total = 0;
  unsigned attention = 0;  // attention_reason flags (attention.h)
  score_band latest_band = score_band::well;
  std::optional<std::int8_t> latest_k6;  // none for an older record with an answer outside 1 to 5
  std::optional<change_class> outcome;   // with two assessments or more that count
  caseload_list list = caseload_list::none;  // which of the caseload's lists holds it
  // Not seen for more than the days allowed, with a latest total under
  // lapse_total: treatment that ended, not a client to call.
  bool ended = false;
  // The days since the latest depend on the order of day and month, which the
  // dates cannot decide: counted from the later of the two readings.
  bool days_undecided = false;
};

// The service's outcomes, as outcome reports give them: of the episodes of
// care with two assessments or more, how many there are of each class, in the
// order of change_class_table.
struct service_summary {
  std::uint64_t followed = 0;
  std::array<std::uint64_t, change_class_count> by_class{};
  // Episodes with one assessment, which no change can judge, and how many of
  // them are severe.
  std::uint64_t single = 0;
  std::uint64_t single_severe = 0;
};

struct caseload {
  std::string_view file;
  std::pmr::vector<client_row> rows;  // in the order asked for: by name unless --sort
  // Rows of each list, in the order it is called in: the clients to call,
  // most urgent first; those lost to follow-up and those to review for
  // closure, most recently seen first.
  std::vector<std::size_t> call;
  std::vector<std::size_t> lost;
  std::vector<std::size_t> closure;
  service_summary summary;
  calendar_day as_of;
  std::int32_t not_seen_days = 90;
  std::int32_t closure_after_days = 365;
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

// Each row's place in the list that holds it (call, lost, closure), from 1
// in the order the list is called in; 0 for a row in none. CSV and JSON,
// whose rows keep the --sort order, give it so that the lists' order shows.
std::vector<std::size_t> list_places(const caseload& caseload);

#endif  // K10_REPORT_VIEWS_ROWS_H_
