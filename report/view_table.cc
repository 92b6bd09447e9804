// The table: every assessment in file order, each with the change since the
// same client's previous one.
#include <cstdint>
#include <string>
#include <vector>

#include "report/view.h"

namespace {

class table_view : public view {
 public:
  explicit table_view(table_renderer& out) : out_(out) {}

  // The table shows dates as typed.
  bool reads_days() const override { return false; }

  void start() override { out_.table_start(); }

  void add(const stored_record& record, const std::optional<calendar_day>&) override {
    assessment_row row = row_of(record);
    const assessment& fields = record.fields;
    bool added = false;
    const std::size_t client = clients_.find_or_add(fields.first_name, fields.last_name, &added);
    if (added) {
      previous_totals_.push_back(fields.total);
    } else {
      row.change_from_previous = total_change(previous_totals_[client], fields.total);
      previous_totals_[client] = fields.total;
    }
    out_.table_row(row);
  }

 private:
  table_renderer& out_;
  client_index clients_;
  std::vector<std::int32_t> previous_totals_;  // by client
};

}  // namespace

std::unique_ptr<view> make_table_view(table_renderer& out) {
  return std::make_unique<table_view>(out);
}
