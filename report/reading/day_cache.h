// The days of the dates a report reads, worked out once for each date text
// and order: a file holds few distinct dates, and reading one costs more
// than finding it again.
#ifndef K10_REPORT_READING_DAY_CACHE_H_
#define K10_REPORT_READING_DAY_CACHE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "report/views/dates.h"

class day_cache {
 public:
  // day_of(date, order), as it answered the first time.
  std::optional<calendar_day> day(std::string_view date, std::optional<date_order> order);

  // dates->see(date), with the evidence of each date text worked out once.
  void see(std::string_view date, date_reading* dates);

 private:
  struct entry {
    std::optional<calendar_day> days[3];  // in no order, day first, month first
    std::uint8_t known = 0;               // a bit for each of days, and 8 for the evidence
    order_evidence evidence;
  };
  // Found or added; none when it is new and the table is full.
  entry* entry_of(std::string_view date);
  std::string_view text(std::size_t i) const;
  void grow();

  // Past this many distinct dates, which few files have, the others are not kept.
  static constexpr std::size_t max_entries = std::size_t{1} << 16;
  std::vector<entry> entries_;
  std::string texts_;
  std::vector<std::size_t> text_ends_;
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> slots_;  // an entry's number + 1, or 0
};

#endif  // K10_REPORT_READING_DAY_CACHE_H_
