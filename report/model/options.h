// What a report is asked for: its files, view, format, period and rules, as
// the command line gives them; every part of the report reads them.
#ifndef K10_REPORT_MODEL_OPTIONS_H_
#define K10_REPORT_MODEL_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "questionnaire/calendar.h"
#include "questionnaire/change.h"
#include "record/record_file.h"

enum class report_view { table, history, caseload };
enum class report_format { text, csv, html, json };
// The order of the caseload's list of every client: by name; by latest total,
// highest first; by change, the largest rise first; by the days since the
// latest assessment, the longest first.
enum class caseload_order { name, latest, change, seen };

// Formats for a program or a spreadsheet rather than a reader: they list the
// records with their days instead of the table, and their bytes go out as
// they are, with line ends of their own on every platform.
inline bool is_for_programs(report_format format) {
  return format == report_format::csv || format == report_format::json;
}

// A FILE of the report, as the command line names it.
struct report_file {
  std::string path;  // "-" reads standard input
  // The name the report gives the file in place of its path (--label); empty
  // for none.
  std::string label;
};

struct report_options {
  // The files read as one set of records, in this order.
  std::vector<report_file> files{report_file{std::string(record_file_name), std::string()}};
  bool files_named = false;  // given on the command line, so each may be a pipe
  report_view view = report_view::table;
  report_format format = report_format::text;
  // How dates that do not start with the year are read; without it, as the
  // file's own dates show.
  std::optional<date_order> dates;
  // The period whose assessments are shown, each end included; a view's first
  // and latest are then the period's.
  std::optional<calendar_day> from;
  std::optional<calendar_day> to;
  // When a change from the first assessment is significant.
  change_rule change;
  // The caseload's today, from which days since the latest assessment count:
  // without it, the end of the period when one is given, else the computer's date.
  std::optional<calendar_day> as_of;
  // A client not seen for more days than this, with a latest total of 20 or
  // more, needs attention; one under 20 has ended.
  std::int32_t not_seen_days = 90;
  // A client not seen for more days than this, with a latest total of 20 or
  // more, is listed to review for closure rather than as lost to follow-up.
  std::int32_t closure_after_days = 365;
  // An assessment more days than this after the client's previous one starts
  // a new episode of care.
  std::int32_t episode_gap = 90;
  caseload_order sort = caseload_order::name;
  // A key file: every name gives way to a client id made with its key, and
  // every file's path to its label, or to its place among the files.
  std::string pseudonym_key;
  std::string first_name;  // the client of report_view::history
  std::string last_name;
  // Voids files read besides the one beside each record file (which standard
  // input has not): their marks apply to every file read.
  std::vector<std::string> voids_files;
  // CSV and JSON list voided assessments too, with the void's time, account
  // and reason.
  bool with_voided = false;
  // CSV and JSON keep the bytes as stored unless they go to a terminal, where
  // control bytes and bytes that are not UTF-8 show as "?", as in text.
  bool to_terminal = false;
};

#endif  // K10_REPORT_MODEL_OPTIONS_H_
