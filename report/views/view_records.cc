// The records: every assessment in file order with its date as a day, for
// CSV and JSON. Rows stream out, so each takes its day as the order known
// before the first of them reads it.
#include <optional>

#include "report/views/views.h"

namespace {

class records_view : public view {
 public:
  records_view(table_renderer& out, const std::vector<std::string>& sources, bool with_voided)
      : out_(out), sources_(sources), with_voided_(with_voided) {}

  void start() override {
    if (with_voided_) out_.with_voided_columns();
    out_.table_start();
  }

  void add(const stored_record& record, const record_texts*, const std::optional<calendar_day>& day,
           std::size_t source) override {
    assessment_row row = row_of(record);
    row.day = day;
    row.source = sources_[source];
    out_.table_row(row);
  }

  void add_voided(const stored_record& record, const std::optional<calendar_day>& day,
                  std::size_t source, const void_mark& mark) override {
    if (!with_voided_) return;
    assessment_row row = row_of(record);
    row.day = day;
    row.source = sources_[source];
    row.voided = &mark;
    out_.table_row(row);
  }

 private:
  table_renderer& out_;
  const std::vector<std::string>& sources_;
  const bool with_voided_;
};

}  // namespace

std::unique_ptr<view> make_records_view(table_renderer& out,
                                        const std::vector<std::string>& sources, bool with_voided) {
  return std::make_unique<records_view>(out, sources, with_voided);
}
