// The caseload: one row for each client, with the first and the latest
// assessment, the change classified and the days since the latest; who needs
// attention, worst first; and the service's outcomes.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "report/view.h"
#include "text/unicode.h"

namespace {

// What the caseload keeps of each assessment until the order of the dates is known.
struct kept_assessment {
  std::uint64_t number;
  std::string date;
  std::int32_t total;
  score_band band;
};

void count_outcome(const client_row& row, service_summary* summary) {
  if (!row.outcome) return;
  ++summary->followed;
  switch (*row.outcome) {
    case change_class::improvement:
      ++summary->improved;
      break;
    case change_class::no_change:
      ++summary->unchanged;
      break;
    case change_class::deterioration:
      ++summary->deteriorated;
      break;
  }
}

int reason_count(unsigned reasons) {
  int count = 0;
  for (; reasons != 0; reasons &= reasons - 1) ++count;
  return count;
}

// Worst first: more reasons, then the higher latest total, the larger rise,
// the longer unseen.
bool worse_off(const client_row& a, const client_row& b) {
  if (reason_count(a.attention) != reason_count(b.attention)) {
    return reason_count(a.attention) > reason_count(b.attention);
  }
  if (a.latest_total != b.latest_total) return a.latest_total > b.latest_total;
  if (a.change != b.change) return a.change > b.change;
  return a.days_since_latest.value_or(-1) > b.days_since_latest.value_or(-1);
}

// `order`: positions in `rows`, by name; sorted as asked, by name within ties.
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

class caseload_view : public view {
 public:
  caseload_view(caseload_renderer& out, const date_reading& dates, const std::string& file,
                const report_options& options, const calendar_day& as_of)
      : out_(out),
        dates_(dates),
        file_(file),
        rule_(options.change),
        as_of_(as_of),
        not_seen_days_(options.not_seen_days),
        sort_(options.sort) {}

  void add(const stored_record& record, const std::optional<calendar_day>&, std::size_t) override {
    const assessment& fields = record.fields;
    bool added = false;
    const std::size_t number = index_.find_or_add(fields.first_name, fields.last_name, &added);
    if (added) {
      clients_.emplace_back();
      clients_.back().row.first_name = fields.first_name;
      clients_.back().row.last_name = fields.last_name;
    }
    clients_[number].assessments.push_back(
        {record.number, fields.todays_date, fields.total, record.band});
  }

  void end() override {
    caseload rows;
    rows.file = file_;
    rows.as_of = as_of_;
    rows.not_seen_days = not_seen_days_;
    rows.rule = rule_;
    rows.sort = sort_;
    rows.dates = dates_.told();
    rows.rows.reserve(clients_.size());
    std::vector<std::size_t> order = by_name();
    for (const std::size_t number : order) {
      rows.rows.push_back(summed_up(&clients_[number], &rows));
      count_outcome(rows.rows.back(), &rows.summary);
    }
    clients_.clear();
    // Rows by name so far: every other order falls back on it.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    sort_rows(sort_, rows.rows, &order);
    std::vector<client_row> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(std::move(rows.rows[i]));
    rows.rows.swap(sorted);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
      if (rows.rows[i].attention != 0) rows.attention.push_back(i);
    }
    std::stable_sort(
        rows.attention.begin(), rows.attention.end(),
        [&rows](std::size_t a, std::size_t b) { return worse_off(rows.rows[a], rows.rows[b]); });
    out_.caseload(rows);
  }

 private:
  // Client numbers by last name, then first name, as sorting keys; clients
  // whose names sort alike keep one order by their own keys.
  std::vector<std::size_t> by_name() const {
    struct sort_entry {
      std::string last;
      std::string first;
      std::size_t number;
    };
    std::vector<sort_entry> order;
    order.reserve(clients_.size());
    for (std::size_t number = 0; number < clients_.size(); ++number) {
      const client_row& client = clients_[number].row;
      order.push_back({sorting_key(client.last_name), sorting_key(client.first_name), number});
    }
    std::sort(order.begin(), order.end(), [this](const sort_entry& a, const sort_entry& b) {
      if (sorts_before(a.last, b.last)) return true;
      if (sorts_before(b.last, a.last)) return false;
      if (sorts_before(a.first, b.first)) return true;
      if (sorts_before(b.first, a.first)) return false;
      return index_.key(a.number) < index_.key(b.number);
    });
    std::vector<std::size_t> numbers;
    numbers.reserve(order.size());
    for (const sort_entry& entry : order) numbers.push_back(entry.number);
    return numbers;
  }

  struct client {
    client_row row;
    std::vector<kept_assessment> assessments;  // in file order
  };

  // The client's first and latest assessment among those that count for
  // change (by date when any date reads as a day), the outcome, and what
  // needs attention.
  client_row summed_up(client* c, caseload* rows) const {
    std::vector<kept_assessment>& kept = c->assessments;
    std::vector<std::optional<calendar_day>> days;
    days.reserve(kept.size());
    for (const kept_assessment& a : kept) days.push_back(dates_.day(a.date));
    const bool by_date =
        std::any_of(days.begin(), days.end(), [](const auto& d) { return d.has_value(); });
    std::optional<std::size_t> first;
    std::size_t latest = 0;
    std::uint64_t counted = 0;
    for (const std::size_t i : assessment_order(days)) {
      rows->dates_read += days[i] ? 1 : 0;
      if (!counts_for_change(by_date, days[i])) {
        ++rows->dates_unread;
        continue;
      }
      if (!first) first = i;
      latest = i;
      ++counted;
    }
    client_row row = std::move(c->row);
    row.count = kept.size();
    row.first_date = std::move(kept[*first].date);
    row.first_day = days[*first];
    row.first_total = kept[*first].total;
    row.latest_date = *first == latest ? row.first_date : std::move(kept[latest].date);
    row.latest_day = days[latest];
    row.latest_total = kept[latest].total;
    row.latest_band = kept[latest].band;
    row.change = total_change(row.first_total, row.latest_total);
    if (counted >= 2) row.outcome = classify_change(row.change, rule_);
    if (row.latest_day) row.days_since_latest = as_of_.serial() - row.latest_day->serial();
    row.attention = attention_of(row);
    return row;
  }

  unsigned attention_of(const client_row& row) const {
    unsigned reasons = 0;
    if (row.latest_total >= attention_total) reasons |= severe_latest;
    if (row.outcome == change_class::deterioration) reasons |= deteriorated;
    if (row.days_since_latest && *row.days_since_latest > not_seen_days_) reasons |= not_seen;
    return reasons;
  }

  caseload_renderer& out_;
  const date_reading& dates_;
  const std::string& file_;  // filled in before the first record
  const change_rule rule_;
  const calendar_day as_of_;
  const std::int32_t not_seen_days_;
  const caseload_order sort_;
  client_index index_;
  std::vector<client> clients_;  // by client number
};

}  // namespace

std::unique_ptr<view> make_caseload_view(caseload_renderer& out, const date_reading& dates,
                                         const std::string& file, const report_options& options,
                                         const calendar_day& as_of) {
  return std::make_unique<caseload_view>(out, dates, file, options, as_of);
}
