#include "report/views/rows.h"

#include <algorithm>

std::int64_t total_change(std::int32_t earlier, std::int32_t later) {
  return std::int64_t{later} - earlier;
}

assessment_row row_of(const stored_record& record) {
  assessment_row row;
  row.record = &record;
  row.k6 = k6_score(record.fields.answers);
  return row;
}

std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days) {
  std::vector<std::size_t> order(days.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The dated ones, by day; file order already, so a stable sort keeps it
  // within one day. Then back into the places the dated ones hold.
  std::vector<std::size_t> dated;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i]) dated.push_back(i);
  }
  std::vector<std::size_t> by_day = dated;
  std::stable_sort(by_day.begin(), by_day.end(), [&days](std::size_t a, std::size_t b) {
    return days[a]->serial() < days[b]->serial();
  });
  for (std::size_t i = 0; i < dated.size(); ++i) order[dated[i]] = by_day[i];
  return order;
}

std::vector<std::uint32_t> episode_numbers(const std::vector<std::optional<calendar_day>>& days,
                                           bool by_date, std::int32_t gap) {
  std::vector<std::uint32_t> numbers(days.size(), 0);
  std::uint32_t episode = 0;
  std::optional<calendar_day> previous;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (!counts_for_change(by_date, days[i])) continue;
    if (episode == 0 || (previous && days[i]->serial() - previous->serial() > gap)) ++episode;
    numbers[i] = episode;
    previous = days[i];
  }
  return numbers;
}
