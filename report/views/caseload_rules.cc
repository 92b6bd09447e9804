#include "report/views/caseload_rules.h"

#include <algorithm>
#include <limits>

#include "report/views/dates.h"

void sort_rows(caseload_order sort, const std::vector<client_row>& rows,
               std::vector<std::size_t>* order) {
  const auto by = [&rows, order](auto key) {
    std::stable_sort(order->begin(), order->end(),
                     [&](std::size_t a, std::size_t b) { return key(rows[a]) > key(rows[b]); });
  };
  switch (sort) {
    case caseload_order::name:
      break;
    case caseload_order::latest:
      by([](const client_row& row) { return std::int64_t{row.latest_total}; });
      break;
    case caseload_order::change:
      by([](const client_row& row) { return row.change; });
      break;
    case caseload_order::seen:
      // Clients whose latest date is no day last.
      by([](const client_row& row) {
        return row.days_since_latest.value_or(std::numeric_limits<std::int64_t>::min());
      });
      break;
  }
}

std::optional<std::int64_t> days_read_both_ways(const std::vector<std::string_view>& dates,
                                                const calendar_day& as_of, bool* undecided) {
  std::optional<long> latest[2];
  const date_order orders[2] = {date_order::day_first, date_order::month_first};
  for (const std::string_view date : dates) {
    for (int k = 0; k < 2; ++k) {
      const std::optional<calendar_day> day = day_of(date, orders[k]);
      if (!day || as_of.serial() < day->serial()) continue;
      if (!latest[k] || *latest[k] < day->serial()) latest[k] = day->serial();
    }
  }
  if (!latest[0] && !latest[1]) return std::nullopt;
  *undecided = latest[0] != latest[1];
  const long later = latest[0] && latest[1] ? std::max(*latest[0], *latest[1])
                     : latest[0]            ? *latest[0]
                                            : *latest[1];
  return as_of.serial() - later;
}
