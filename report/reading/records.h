// A file's records handed to the view as they are read: copies and voided
// assessments told apart, names given way to ids, dates read as days, and
// what lies outside the period counted; and the lines a report says of them.
#ifndef K10_REPORT_READING_RECORDS_H_
#define K10_REPORT_READING_RECORDS_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/dates.h"
#include "report/model/report_output.h"
#include "report/model/view.h"
#include "report/reading/day_cache.h"
#include "report/reading/pseudonyms.h"
#include "report/reading/record_log.h"
#include "report/reading/record_set.h"
#include "report/reading/sources.h"
#include "report/reading/text_numbers.h"
#include "report/reading/voids.h"

// The assessments a report shows: those of the period, when one is given,
// and for the caseload none dated after its --as-of day.
class period_filter {
 public:
  explicit period_filter(const report_options& options)
      : from_(options.from),
        to_(options.to),
        as_of_(options.view == report_view::caseload ? options.as_of : std::nullopt) {}

  bool given() const { return from_ || to_; }
  bool reads_days() const { return given() || as_of_; }
  // Where a record dated `day` (if its date, `date`, is one) lies outside the
  // period; none when it is kept. A date that is no day is in no period, but
  // is kept when only --as-of is given, unless every reading of it as a day
  // (day first, month first) lies after the --as-of day: the caseload as it
  // stood that day cannot hold it, whichever the order.
  std::optional<view::outside> outside(const std::optional<calendar_day>& day,
                                       std::string_view date) {
    if (!day) {
      if (as_of_ && after_as_of_every_way(date)) {
        ++after_every_way_;
        return view::outside::after;
      }
      if (!given()) return std::nullopt;
      ++not_days_;
      if (day_in_some_order(date)) ++days_in_some_order_;
      return view::outside::no_day;
    }
    if (from_ && *day < *from_) return view::outside::before;
    if ((to_ && *to_ < *day) || (as_of_ && *as_of_ < *day)) return view::outside::after;
    return std::nullopt;
  }
  // Records left out because their dates are not days, and so in no period.
  std::uint64_t not_days() const { return not_days_; }
  // Of those, the records whose dates are days when read day first or month
  // first: --dates can bring them into the period.
  std::uint64_t days_in_some_order() const { return days_in_some_order_; }
  // Records whose dates are no days, left out as every reading of them lies
  // after the --as-of day.
  std::uint64_t after_every_way() const { return after_every_way_; }
  const std::optional<calendar_day>& as_of() const { return as_of_; }

 private:
  bool after_as_of_every_way(std::string_view date) const {
    bool some_day = false;
    for (const date_order order : {date_order::day_first, date_order::month_first}) {
      const std::optional<calendar_day> reading = day_of(date, order);
      if (!reading) continue;
      if (!(*as_of_ < *reading)) return false;
      some_day = true;
    }
    return some_day;
  }

  static bool day_in_some_order(std::string_view date) {
    return day_of(date, date_order::day_first) || day_of(date, date_order::month_first);
  }

  const std::optional<calendar_day> from_;
  const std::optional<calendar_day> to_;
  const std::optional<calendar_day> as_of_;
  std::uint64_t not_days_ = 0;
  std::uint64_t days_in_some_order_ = 0;
  std::uint64_t after_every_way_ = 0;
};

// The records with no name of one file, named once it is read, in a line
// that stays short however many there are.
class unnamed_records {
 public:
  void add(std::uint64_t number) {
    if (numbers_.size() < listed) numbers_.push_back(number);
    ++count_;
  }

  // The line for `file`, and none when it had no such record; then starts again.
  std::string line(std::string_view file) {
    if (count_ == 0) return std::string();
    std::string text = std::string(file) + (count_ == 1 ? ": record " : ": records ");
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      if (i > 0) text += i + 1 == numbers_.size() && count_ == numbers_.size() ? " and " : ", ";
      text += std::to_string(numbers_[i]);
    }
    if (count_ > numbers_.size())
      text += " and " + std::to_string(count_ - numbers_.size()) + " more";
    text += count_ == 1 ? " has no name; it is a client of its own"
                        : " have no name; each is a client of its own";
    text += ", outside attention and the outcomes";
    numbers_.clear();
    count_ = 0;
    return text;
  }

 private:
  static constexpr std::size_t listed = 10;
  std::vector<std::uint64_t> numbers_;
  std::uint64_t count_ = 0;
};

// How the records go to the view: the order of dates known before the first
// of them (given, or learned in the reading when they are logged), and what
// is done with each.
struct record_pass {
  std::optional<date_order> order_ahead;
  bool weigh_dates = false;      // learn the order from the records as they go by
  bool name_odd_dates = false;   // name each date that is no day in order_ahead
  bool read_days = false;        // read each date as a day in order_ahead
  bool days_as_learned = false;  // read it in the order learned so far instead
};

// What every file of the report shares as its records go by.
struct report_pass {
  view& shown;
  date_reading& dates;
  const record_pass& pass;
  period_filter& period;
  record_set& set;
  pseudonyms* hidden;        // with --pseudonyms
  unnamed_records* unnamed;  // for the caseload, which names them
  report_output& output;
  bool begun = false;
  const std::function<void(const std::string&)>& warn;
  report_voids* voids;
  const std::vector<std::string>& sources;  // the names of the files
  // With it, records and lines are kept here until the order of the dates is
  // known, and the view sees them in show_logged.
  record_log* log;
  std::string scratch = {};      // the bytes of a record's identity, when long
  text_numbers names = {};       // the names read, numbered
  text_numbers date_texts = {};  // the dates read, numbered
  day_cache days = {};           // the days and evidence of the dates read
};

// Reads the records of one file, opened now unless it is held open since the
// files were listed, and closes it once read; then tells its copies of
// records read before and its records with no name. A file that can no
// longer be opened is told, and the others are still read.
bool read_source(source_file* source, std::size_t number, report_pass* r);

// Hands what `r.log` kept to the view, in the order it was read, once
// `r.pass` holds the order of the dates; the log is empty after.
void show_logged(report_pass* r);

// The lines for the records left out as their dates lie after --as-of in
// every reading, and out of the period as their dates are no days.
void tell_left_out(const period_filter& period, const std::string& file_name, bool order_known,
                   const std::function<void(const std::string&)>& warn);

// The line for dates read in the order of the desk's date format, named
// `setting`, as nothing in the file tells their order.
void tell_desk_date_order(const date_reading& dates, const std::string& file_name,
                          const std::string& setting,
                          const std::function<void(const std::string&)>& warn);

// The line for dates a report shows as typed, as their order is not known:
// `pipe_kept_back` when a pipe kept them from being read ahead.
void tell_dates_as_typed(const date_reading& dates, const std::string& file_name,
                         bool pipe_kept_back, const std::function<void(const std::string&)>& warn);

#endif  // K10_REPORT_READING_RECORDS_H_
