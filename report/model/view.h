// A view of the report: it takes the records of a file one at a time,
// computes its rows once, and hands them to a renderer. The reading feeds a
// view through this; the table, a client's history and the caseload each
// live in a file of their own.
#ifndef K10_REPORT_MODEL_VIEW_H_
#define K10_REPORT_MODEL_VIEW_H_

#include <cstddef>
#include <optional>

#include "questionnaire/calendar.h"
#include "record/record_reader.h"
#include "record/void_file.h"
#include "report/model/record_texts.h"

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

#endif  // K10_REPORT_MODEL_VIEW_H_
