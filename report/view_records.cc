// The records: every assessment in file order with its date as a day, for
// CSV and JSON. Rows stream out, so the order of day and month must be known
// before the first of them.
#include <optional>

#include "report/view.h"

namespace {

class records_view : public view {
 public:
  records_view(table_renderer& out, const date_reading& dates) : out_(out), dates_(dates) {}

  void start() override {
    order_ = dates_.order();
    out_.table_start();
  }

  void add(const stored_record& record) override {
    assessment_row row = row_of(record);
    row.day = day_of(record.fields.todays_date, order_);
    out_.table_row(row);
  }

 private:
  table_renderer& out_;
  const date_reading& dates_;
  std::optional<date_order> order_;  // as known at the start, for every row
};

}  // namespace

std::unique_ptr<view> make_records_view(table_renderer& out, const date_reading& dates) {
  return std::make_unique<records_view>(out, dates);
}
