// A view of the report: it takes the records of a file one at a time,
// computes its rows once, and hands them to a renderer. The table, a client's
// history and the caseload each live in a file of their own.
#ifndef K10_REPORT_VIEWS_VIEW_H_
#define K10_REPORT_VIEWS_VIEW_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_reader.h"
#include "record/void_file.h"
#include "report/views/dates.h"
#include "report/views/options.h"
#include "report/views/record_texts.h"
#include "report/views/renderer.h"

class view {
 public:
  virtual ~view() = default;

  // True when the view reads dates as days.
  virtual bool reads_days() const { return true; }
  // True when it shows them as days, so that a reader is told when they cannot
  // be, and needs the order of the file's dates before the first record: the
  // file's dates are then scanned ahead. A view that does not takes each day
  // in the order the records seen so far show.
  virtual bool shows_days() const { return true; }
  // Called once before the first record, when the file proves readable.
  virtual void start() {}
  // Each readable record, in file order; `record` lives only for the call.
  // `texts`: the numbers the reading gave its names and date, or null when
  // the view is shown other names than those read (an id, under --pseudonyms).
  // `day`: its date as a day in the order known before the first record, for a
  // view that reads days; a view that learns the order from the records as
  // they go by reads days again when it ends.
  // `source`: the number of its file among the report's, from 0.
  virtual void add(const stored_record& record, const record_texts* texts,
                   const std::optional<calendar_day>& day, std::size_t source) = 0;
  // Where a record the period leaves out lies: before its start, after its
  // end (or after the caseload's --as-of day), or nowhere, its date being no day.
  enum class outside { before, after, no_day };
  // Each readable record that the period leaves out, in file order, as add
  // takes those it keeps: a view may count them, or use those before it.
  virtual void add_outside(const stored_record&, const record_texts*,
                           const std::optional<calendar_day>&, std::size_t, outside) {}
  // A record voided by `mark`, which counts for nothing; a view that shows
  // voided records keeps it apart. Called as add() would be.
  virtual void add_voided(const stored_record&, const std::optional<calendar_day>&, std::size_t,
                          const void_mark&) {}
  // After the last record.
  virtual void end() {}
};

// The views, one file each. `file` is the name the report shows for its
// files, and `sources` each file's name: both are read as the records come,
// and are filled in before the first of them. `dates` has seen every date of
// the files by the time a view ends.

// Every assessment in file order with the change since the same client's
// previous one, for a reader (view_table.cc).
std::unique_ptr<view> make_table_view(table_renderer& out);
// Every assessment in file order with its date as a day, for a program or a
// spreadsheet (view_records.cc): it follows no client, so its memory stays
// that of one record however many clients the file has.
// `sources`: the report's files, as it names them.
// `with_voided`: voided assessments too, each with its void.
std::unique_ptr<view> make_records_view(table_renderer& out,
                                        const std::vector<std::string>& sources,
                                        bool with_voided = false);
std::unique_ptr<view> make_history_view(history_renderer& out, const date_reading& dates,
                                        const std::string& file,
                                        const std::vector<std::string>& sources,
                                        const report_options& options);
// `as_of`: the caseload's today.
std::unique_ptr<view> make_caseload_view(caseload_renderer& out, const date_reading& dates,
                                         const std::string& file,
                                         const std::vector<std::string>& sources,
                                         const report_options& options, const calendar_day& as_of);

// A view keeps `file` and `sources`, so they must outlive it: a temporary
// would not.
std::unique_ptr<view> make_records_view(table_renderer&, std::vector<std::string>&&) = delete;
std::unique_ptr<view> make_history_view(history_renderer&, const date_reading&, std::string&&,
                                        const std::vector<std::string>&,
                                        const report_options&) = delete;
std::unique_ptr<view> make_caseload_view(caseload_renderer&, const date_reading&, std::string&&,
                                         const std::vector<std::string>&, const report_options&,
                                         const calendar_day&) = delete;

#endif  // K10_REPORT_VIEWS_VIEW_H_
