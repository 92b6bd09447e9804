// The caseload: one row for each client, with the first and the latest
// assessment, sorted by last name, then first name.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_io.h"
#include "report/view.h"

namespace {

class caseload_view : public view {
 public:
  caseload_view(renderer& out, std::string_view file) : out_(out), file_(file) {}

  void add(const stored_record& record) override {
    const assessment& fields = record.fields;
    bool added = false;
    const std::size_t number = index_.find_or_add(fields.first_name, fields.last_name, &added);
    if (added) {
      client_row& client = clients_.emplace_back();
      client.first_name = fields.first_name;
      client.last_name = fields.last_name;
      client.first_date = fields.todays_date;
      client.first_total = fields.total;
    }
    client_row& client = clients_[number];
    ++client.count;
    client.latest_date = fields.todays_date;
    client.latest_total = fields.total;
    client.latest_band = record.band;
  }

  void end() override {
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(clients_.size());
    for (std::size_t number = 0; number < clients_.size(); ++number) {
      const client_row& client = clients_[number];
      order.emplace_back(matching_key(client.last_name) + '\t' + matching_key(client.first_name) +
                             '\t' + std::string(index_.key(number)),
                         number);
    }
    std::sort(order.begin(), order.end());

    caseload rows{file_, {}};
    rows.rows.reserve(order.size());
    for (const auto& entry : order) {
      client_row& client = clients_[entry.second];
      client.change = total_change(client.first_total, client.latest_total);
      rows.rows.push_back(std::move(client));
    }
    clients_.clear();
    out_.caseload(rows);
  }

 private:
  renderer& out_;
  std::string_view file_;
  client_index index_;
  std::vector<client_row> clients_;  // by client number
};

}  // namespace

std::unique_ptr<view> make_caseload_view(renderer& out, std::string_view file) {
  return std::make_unique<caseload_view>(out, file);
}
