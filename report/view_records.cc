// The records: every assessment in file order with its date as a day, for
// CSV and JSON. Rows stream out, so each takes its day as the order known
// before the first of them reads it.
#include <optional>

#include "report/view.h"

namespace {

class records_view : public view {
 public:
  records_view(table_renderer& out, const std::vector<std::string>& sources)
      : out_(out), sources_(sources) {}

  void start() override { out_.table_start(); }

  void add(const stored_record& record, const std::optional<calendar_day>& day,
           std::size_t source) override {
    assessment_row row = row_of(record);
    row.day = day;
    row.source = sources_[source];
    out_.table_row(row);
  }

 private:
  table_renderer& out_;
  const std::vector<std::string>& sources_;
};

}  // namespace

std::unique_ptr<view> make_records_view(table_renderer& out,
                                        const std::vector<std::string>& sources) {
  return std::make_unique<records_view>(out, sources);
}
