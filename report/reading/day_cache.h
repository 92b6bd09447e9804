// The days of the dates a report reads, worked out once for each date and
// order: a file holds few distinct dates, and reading one costs more than
// finding it again. Dates are known by their numbers among the dates.
#ifndef K10_REPORT_READING_DAY_CACHE_H_
#define K10_REPORT_READING_DAY_CACHE_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "report/model/dates.h"

class day_cache {
 public:
  // day_of(text, order), as it answered the first time for the date
  // numbered `date`, whose text is `text`.
  std::optional<calendar_day> day(std::uint32_t date, std::string_view text,
                                  std::optional<date_order> order);

  // dates->see(text), with the evidence of each date worked out once.
  void see(std::uint32_t date, std::string_view text, date_reading* dates);

 private:
  struct entry {
    std::optional<calendar_day> days[3];  // in no order, day first, month first
    std::uint8_t known = 0;               // a bit for each of days, and 8 for the evidence
    order_evidence evidence;
  };
  // None past the dates kept.
  entry* entry_of(std::uint32_t date);

  // Past this many distinct dates, which few files have, the others are
  // worked out each time.
  static constexpr std::size_t max_entries = std::size_t{1} << 16;
  std::vector<entry> entries_;
};

#endif  // K10_REPORT_READING_DAY_CACHE_H_
