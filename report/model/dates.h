// How a report reads the dates of a file as calendar days: in the order that
// --dates gives, or that the file's own dates show, or else that the desk's
// own date format has.
#ifndef K10_REPORT_MODEL_DATES_H_
#define K10_REPORT_MODEL_DATES_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "questionnaire/calendar.h"

// How the dates of a file were read, for a page to say why some stayed text.
struct dates_told {
  bool undecided = false;      // they read both ways and nothing says which
  bool order_given = false;    // by --dates
  bool order_of_desk = false;  // by the desk's date format, as the file's dates do not tell
  std::optional<date_order> order;
};

// The words of a date that was not read as a day, the one place every report
// takes them from: CSV leaves its iso_date empty and JSON gives null (`code`
// is that empty cell); a narrow column says "date not read"; a sentence says
// the date is "not read as a day".
struct unread_date_words {
  std::string_view code;
  std::string_view column;
  std::string_view sentence;
};
constexpr unread_date_words unread_date{"", "date not read", "not read as a day"};

class date_reading {
 public:
  // `latest`: the latest day an assessment can be dated, when it is known; a
  // reading after it tells nothing (see evidence_of).
  explicit date_reading(std::optional<date_order> given,
                        std::optional<calendar_day> latest = std::nullopt)
      : given_(given), latest_(latest) {}

  // What one stored date of the file shows of the order.
  order_evidence evidence(std::string_view date) const { return evidence_of(date, latest_); }
  // Learns from one stored date of the file.
  void see(std::string_view date) { see(evidence(date)); }
  // The same, from what evidence_of gave for it, for a date seen `times` times.
  void see(const order_evidence& evidence, std::uint64_t times = 1) {
    day_first_ += evidence.day_first ? times : 0;
    month_first_ += evidence.month_first ? times : 0;
    needs_order_ |= evidence.needs_order;
  }

  // Once every date has been seen: the order of the desk's own date format,
  // for when the dates show none.
  void fall_back_on(std::optional<date_order> desk) { desk_ = desk; }

  // The order given, or the one that more of the dates seen so far show (see
  // evidence_of), so that one date typed the other way turns nothing; a file
  // whose dates show neither, or both as often, shows none, unless the desk's
  // date format was fallen back on.
  std::optional<date_order> order() const {
    if (given_) return given_;
    if (day_first_ == month_first_) return desk_;
    return day_first_ > month_first_ ? date_order::day_first : date_order::month_first;
  }
  // The order is the desk's, for dates that need one.
  bool order_of_desk() const {
    return needs_order_ && !given_ && day_first_ == month_first_ && desk_.has_value();
  }

  // Dates were seen that need an order, and none is given or shown.
  bool undecided() const { return needs_order_ && !order(); }
  bool needs_order() const { return needs_order_ && !given_; }

  std::optional<calendar_day> day(std::string_view date) const { return day_of(date, order()); }

  dates_told told() const { return {undecided(), given_.has_value(), order_of_desk(), order()}; }

 private:
  std::optional<date_order> given_;
  std::optional<calendar_day> latest_;
  std::optional<date_order> desk_;
  std::uint64_t day_first_ = 0;  // dates that are days only when read day first
  std::uint64_t month_first_ = 0;
  bool needs_order_ = false;
};

#endif  // K10_REPORT_MODEL_DATES_H_
