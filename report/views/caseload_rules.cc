/*
 * Orders the rows of the caseload and decides which clients to call. The positions from by_name
 * are the starting order that sort_rows rearranges; neither moves a row. The reasons to call rest
 * on figures already in the row, so its totals, changes, outcome and K6 must be filled in first.
 */
#include "report/views/caseload_rules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "report/model/dates.h"
#include "report/views/attention.h"
#include "text/utf8.h"

std::vector<std::size_t> by_name(const std::pmr::vector<client_row>& rows,
                                 const std::vector<std::string_view>& client_keys) {
  // Each named row's ordering keys, of its last name and then its first,
  // one after another in `bytes`: row i's from ends[i - 1] to ends[i].
  std::string bytes;
  // Only a reservation, as the string still grows for longer keys: Lee and Ann reserve 3 * (3 + 3)
  // + 4 = 22 bytes.
  std::size_t most = 0;  // the bytes of ASCII names' keys at most
  for (const client_row& row : rows) most += 3 * (row.last_name.size() + row.first_name.size()) + 4;
  bytes.reserve(most);
  std::pmr::vector<std::size_t> ends;
  ends.reserve(rows.size());
  std::vector<std::size_t> named;
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].unnamed.empty()) {
      append_name_ordering_key(&bytes, rows[i].last_name);
      append_name_ordering_key(&bytes, rows[i].first_name);
      named.push_back(i);
    } else {
      unnamed.push_back(i);
    }
    // Pushed for unnamed rows too, with an empty key, so that `ends` stays indexed by row and
    // key(i) finds its start.
    ends.push_back(bytes.size());
  }
  const auto key = [&](std::size_t i) {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(start, ends[i] - start);
  };
  // Rows of one client key, which a caseload never has, keep their order.
  std::stable_sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) {
    const std::string_view a_key = key(a);
    const std::string_view b_key = key(b);
    if (a_key != b_key) return a_key < b_key;
    return client_keys[a] < client_keys[b];
  });
  named.insert(named.end(), unnamed.begin(), unnamed.end());
  return named;
}

void sort_rows(caseload_order sort, const std::pmr::vector<client_row>& rows,
               std::vector<std::size_t>* order) {
  // Largest key first; the sort must be stable so that equal keys keep the by-name order they came
  // in.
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
      // A client with no change after every client with one.
      by([](const client_row& row) {
        return std::int64_t{row.change.value_or(std::numeric_limits<std::int32_t>::min())};
      });
      break;
    case caseload_order::seen:
      // Clients whose latest date is no day last.
      by([](const client_row& row) {
        return std::int64_t{
            row.days_since_latest.value_or(std::numeric_limits<std::int32_t>::min())};
      });
      break;
  }
}

unsigned reasons_to_call(const client_row& row, const change_rule& rule) {
  const auto significant_rise = [&rule](std::int64_t change) {
    return classify_change(change, rule) == change_class::deterioration;
  };
  unsigned reasons = 0;
  if (row.latest_total >= attention_total) reasons |= severe_latest;
  if (row.outcome == change_class::deterioration) reasons |= deteriorated;
  // With two assessments the previous one is the first, so 12 then 19 is told as deteriorated
  // alone. Totals 39, 34, 30, 20, 28 end below the first but 8 above the previous, which gives
  // rose.
  if (row.change_from_previous && row.count > 2 && significant_rise(*row.change_from_previous))
    reasons |= rose;
  if (row.earlier_episode_latest) {
    const std::int32_t ended_at = *row.earlier_episode_latest;
    // Crossing lapse_total is enough however small the rise: ended at 19, back at 20 counts. After
    // an end at 20 the rise itself must be significant.
    const bool back_distressed = row.first_total >= lapse_total && ended_at < lapse_total;
    if (back_distressed || significant_rise(total_change(ended_at, row.first_total)))
      reasons |= returned;
  }
  // The K6 lies inside the K10: at 30 or more the total calls already.
  if (row.latest_total < attention_total && row.latest_k6 && *row.latest_k6 >= k6_serious_distress)
    reasons |= k6_serious;
  return reasons;
}

std::optional<std::int64_t> days_read_both_ways(const std::vector<std::string_view>& dates,
                                                const calendar_day& as_of, bool* undecided) {
  std::optional<long> latest[2];
  const date_order orders[2] = {date_order::day_first, date_order::month_first};
  for (const std::string_view date : dates) {
    for (int k = 0; k < 2; ++k) {
      const std::optional<calendar_day> day = day_of(date, orders[k]);
      // A day equal to as_of stays and gives 0 days; a later one is dropped for this order only.
      if (!day || as_of.serial() < day->serial()) continue;
      if (!latest[k] || *latest[k] < day->serial()) latest[k] = day->serial();
    }
  }
  // Returns with *undecided as the caller left it.
  if (!latest[0] && !latest[1]) return std::nullopt;
  *undecided = latest[0] != latest[1];
  // The later day gives the fewer days: as of 20 May, 03/04 of the same year is 47 days back as 3
  // April and 77 as 4 March, so 47 is returned.
  const long later = latest[0] && latest[1] ? std::max(*latest[0], *latest[1])
                     : latest[0]            ? *latest[0]
                                            : *latest[1];
  return as_of.serial() - later;
}
