// How a report reads the dates of a file as calendar days: in the order that
// --dates gives, or that the file's own dates show.
#ifndef K10_REPORT_VIEWS_DATES_H_
#define K10_REPORT_VIEWS_DATES_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "questionnaire/calendar.h"

// How the dates of a file were read, for a page to say why some stayed text.
struct dates_told {
  bool undecided = false;    // they read both ways and nothing says which
  bool order_given = false;  // by --dates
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
  explicit date_reading(std::optional<date_order> given) : given_(given) {}

  // Learns from one stored date of the file.
  void see(std::string_view date) { see(evidence_of(date)); }
  // The same, from what evidence_of gave for it, for a date seen `times` times.
  void see(const order_evidence& evidence, std::uint64_t times = 1) {
    day_first_ += evidence.day_first ? times : 0;
    month_first_ += evidence.month_first ? times : 0;
    needs_order_ |= evidence.needs_order;
  }

  // The order given, or the one that more of the dates seen so far show (see
  // evidence_of), so that one date typed the other way turns nothing; a file
  // whose dates show neither, or both as often, shows none.
  std::optional<date_order> order() const {
    if (given_) return given_;
    if (day_first_ == month_first_) return std::nullopt;
    return day_first_ > month_first_ ? date_order::day_first : date_order::month_first;
  }

  // Dates were seen that need an order, and none is given or shown.
  bool undecided() const { return needs_order_ && !order(); }
  bool needs_order() const { return needs_order_ && !given_; }

  std::optional<calendar_day> day(std::string_view date) const { return day_of(date, order()); }

  dates_told told() const { return {undecided(), given_.has_value(), order()}; }

 private:
  std::optional<date_order> given_;
  std::uint64_t day_first_ = 0;  // dates that are days only when read day first
  std::uint64_t month_first_ = 0;
  bool needs_order_ = false;
};

#endif  // K10_REPORT_VIEWS_DATES_H_
