// The records: every assessment in file order with its date as a day, for
// CSV and JSON. Rows stream out, so each takes its day as the order known
// before the first of them reads it.
#include <optional>

#include "report/view.h"

namespace {

class records_view : public view {
 public:
  explicit records_view(table_renderer& out) : out_(out) {}

  void start() override { out_.table_start(); }

  void add(const stored_record& record, const std::optional<calendar_day>& day) override {
    assessment_row row = row_of(record);
    row.day = day;
    out_.table_row(row);
  }

 private:
  table_renderer& out_;
};

}  // namespace

std::unique_ptr<view> make_records_view(table_renderer& out) {
  return std::make_unique<records_view>(out);
}
