// The caseload: one row for each client, with the first and the latest
// assessment, sorted by last name, then first name.
#include <algorithm>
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

class caseload_view : public view {
 public:
  caseload_view(caseload_renderer& out, const date_reading& dates, std::string_view file)
      : out_(out), dates_(dates), file_(file) {}

  void add(const stored_record& record, const std::optional<calendar_day>&) override {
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
    // By last name, then first name, as sorting keys; clients whose names sort
    // alike keep one order by their own keys.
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

    caseload rows{file_, {}};
    rows.rows.reserve(order.size());
    for (const auto& entry : order) {
      rows.rows.push_back(summed_up(&clients_[entry.number]));
    }
    clients_.clear();
    out_.caseload(rows);
  }

 private:
  struct client {
    client_row row;
    std::vector<kept_assessment> assessments;  // in file order
  };

  // The client's first and latest assessment: by date when every date reads
  // as a day (file order for one day), otherwise in file order.
  client_row summed_up(client* c) const {
    std::vector<kept_assessment>& kept = c->assessments;
    std::vector<std::optional<calendar_day>> days;
    days.reserve(kept.size());
    for (const kept_assessment& a : kept) days.push_back(dates_.day(a.date));
    const std::vector<std::size_t> order = assessment_order(days);
    const std::size_t first = order.front();
    const std::size_t latest = order.back();
    client_row row = std::move(c->row);
    row.count = kept.size();
    row.first_date = std::move(kept[first].date);
    row.first_day = days[first];
    row.first_total = kept[first].total;
    row.latest_date = first == latest ? row.first_date : std::move(kept[latest].date);
    row.latest_day = days[latest];
    row.latest_total = kept[latest].total;
    row.latest_band = kept[latest].band;
    row.change = total_change(row.first_total, row.latest_total);
    return row;
  }

  caseload_renderer& out_;
  const date_reading& dates_;
  std::string_view file_;
  client_index index_;
  std::vector<client> clients_;  // by client number
};

}  // namespace

std::unique_ptr<view> make_caseload_view(caseload_renderer& out, const date_reading& dates,
                                         std::string_view file) {
  return std::make_unique<caseload_view>(out, dates, file);
}
