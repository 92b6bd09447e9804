#include "report/views/caseload_rules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "report/views/attention.h"
#include "report/views/dates.h"
#include "text/utf8.h"

namespace {

// A row's keys as words of eight bytes, the first byte highest, so that the
// keys of two rows compare a word at a time. The first two words are kept
// here as well, zero when the keys are shorter: they decide nearly every
// comparison without a look elsewhere.
struct name_entry {
  std::uint64_t head[2];
  std::uint32_t at;     // its first word
  std::uint32_t words;  // how many
  std::uint32_t row;
};

// The ordering keys of a row's last name and first name into `key`, zeros
// after them to a whole number of words: their size with those zeros.
std::size_t name_keys(const client_row& row, std::string* key) {
  key->clear();
  if (is_ascii(row.last_name) && is_ascii(row.first_name)) {
    key->resize((3 * (row.last_name.size() + row.first_name.size()) + 4 + 7) / 8 * 8, '\0');
    char* end = put_ascii_name_ordering_key(key->data(), row.last_name);
    end = put_ascii_name_ordering_key(end, row.first_name);
    return (static_cast<std::size_t>(end - key->data()) + 7) / 8 * 8;
  }
  append_name_ordering_key(key, row.last_name);
  append_name_ordering_key(key, row.first_name);
  key->resize((key->size() + 7) / 8 * 8, '\0');
  return key->size();
}

}  // namespace

std::vector<std::size_t> by_name(const std::vector<client_row>& rows,
                                 const std::vector<std::string_view>& client_keys) {
  std::vector<std::uint64_t> words;
  std::vector<name_entry> named;
  named.reserve(rows.size());
  std::vector<std::size_t> order;
  order.reserve(rows.size());
  std::string key;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].unnamed.empty()) continue;
    const std::size_t size = name_keys(rows[i], &key);
    const auto at = static_cast<std::uint32_t>(words.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    for (std::size_t w = 0; w < size; w += 8) {
      const unsigned char* b = bytes + w;
      words.push_back(std::uint64_t{b[0]} << 56 | std::uint64_t{b[1]} << 48 |
                      std::uint64_t{b[2]} << 40 | std::uint64_t{b[3]} << 32 |
                      std::uint64_t{b[4]} << 24 | std::uint64_t{b[5]} << 16 |
                      std::uint64_t{b[6]} << 8 | std::uint64_t{b[7]});
    }
    const auto count = static_cast<std::uint32_t>(size / 8);
    named.push_back(
        {{words[at], count > 1 ? words[at + 1] : 0}, at, count, static_cast<std::uint32_t>(i)});
  }
  // Every key ends in two zero bytes and holds no others side by side, so
  // the zeros that fill its last word decide nothing, two keys the same in
  // every word they both have are the same, and keys the same in a word
  // that ends one of them end there both.
  std::sort(named.begin(), named.end(), [&](const name_entry& a, const name_entry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const std::uint32_t common = std::min(a.words, b.words);
    for (std::uint32_t w = 2; w < common; ++w) {
      if (words[a.at + w] != words[b.at + w]) return words[a.at + w] < words[b.at + w];
    }
    // Rows of one client key, which a caseload never has, keep their order.
    if (client_keys[a.row] != client_keys[b.row]) return client_keys[a.row] < client_keys[b.row];
    return a.row < b.row;
  });
  for (const name_entry& entry : named) order.push_back(entry.row);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].unnamed.empty()) order.push_back(i);
  }
  return order;
}

void order_by_serial(const std::vector<long>& serials, std::vector<std::uint32_t>* order,
                     std::vector<std::uint32_t>* room) {
  order->resize(serials.size());
  for (std::size_t i = 0; i < order->size(); ++i) (*order)[i] = static_cast<std::uint32_t>(i);
  room->clear();
  for (std::size_t i = 0; i < serials.size(); ++i) {
    if (serials[i] != no_serial) room->push_back(static_cast<std::uint32_t>(i));
  }
  const std::size_t dated = room->size();
  if (dated < 2) return;
  // The dated ones by day, file order within one day, back into the places
  // the dated ones hold. A client has a few: sorted in place one by one.
  room->insert(room->end(), room->begin(), room->end());
  const auto by_day = room->begin() + static_cast<std::ptrdiff_t>(dated);
  const auto earlier = [&serials](std::uint32_t a, std::uint32_t b) {
    return serials[a] < serials[b];
  };
  if (dated > 16) {
    std::stable_sort(by_day, room->end(), earlier);
  } else {
    for (auto next = by_day + 1; next != room->end(); ++next) {
      const std::uint32_t moved = *next;
      auto at = next;
      for (; at != by_day && earlier(moved, at[-1]); --at) *at = at[-1];
      *at = moved;
    }
  }
  for (std::size_t i = 0; i < dated; ++i) {
    (*order)[(*room)[i]] = by_day[static_cast<std::ptrdiff_t>(i)];
  }
}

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
      // A client with no change after every client with one.
      by([](const client_row& row) {
        return row.change.value_or(std::numeric_limits<std::int64_t>::min());
      });
      break;
    case caseload_order::seen:
      // Clients whose latest date is no day last.
      by([](const client_row& row) {
        return row.days_since_latest.value_or(std::numeric_limits<std::int64_t>::min());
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
  if (row.change_from_previous && row.count > 2 && significant_rise(*row.change_from_previous))
    reasons |= rose;
  if (row.earlier_episode_latest) {
    const std::int32_t ended_at = *row.earlier_episode_latest;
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
