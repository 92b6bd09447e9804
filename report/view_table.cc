// The table: every assessment in file order, each with the change since the
// same client's previous one.
#include <cstdint>
#include <string>
#include <vector>

#include "report/view.h"

namespace {

class table_view : public view {
 public:
  table_view(renderer& out, const date_reading& dates)
      : out_(out),
        dates_(dates),
        with_changes_(out.table_shows_changes()),
        with_days_(out.table_shows_days()) {}

  bool reads_days() const override { return with_days_; }
  bool needs_dates_first() const override { return with_days_; }

  void start() override {
    // Rows stream out, so the order is what is known now, for every row.
    order_ = dates_.order();
    out_.table_start();
  }

  void add(const stored_record& record) override {
    assessment_row row = row_of(record);
    if (with_days_) row.day = day_of(record.fields.todays_date, order_);
    if (!with_changes_) {
      out_.table_row(row);
      return;
    }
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
  renderer& out_;
  const date_reading& dates_;
  const bool with_changes_;
  const bool with_days_;
  std::optional<date_order> order_;
  client_index clients_;
  std::vector<std::int32_t> previous_totals_;  // by client
};

}  // namespace

std::unique_ptr<view> make_table_view(renderer& out, const date_reading& dates) {
  return std::make_unique<table_view>(out, dates);
}
