// A client's history: the records of one client, by date when every date
// reads as a day (file order for the same day), otherwise in file order; each
// with the change since the previous one and since the first.
#include <algorithm>
#include <string>
#include <vector>

#include "report/view.h"

namespace {

class history_view : public view {
 public:
  history_view(renderer& out, const date_reading& dates, std::string_view file,
               const report_options& options)
      : out_(out),
        dates_(dates),
        file_(file),
        first_name_(options.first_name),
        last_name_(options.last_name),
        wanted_(client_key(options.first_name, options.last_name)) {}

  void add(const stored_record& record) override {
    if (client_key(record.fields.first_name, record.fields.last_name) == wanted_) {
      records_.push_back(record);
    }
  }

  void end() override {
    client_history history{file_, first_name_, last_name_, {}};
    if (!records_.empty()) {
      history.first_name = records_.front().fields.first_name;
      history.last_name = records_.front().fields.last_name;
    }
    history.rows.reserve(records_.size());
    history.by_date = true;
    for (const stored_record& record : records_) {
      assessment_row row = row_of(record);
      row.day = dates_.day(record.fields.todays_date);
      history.by_date = history.by_date && row.day.has_value();
      history.rows.push_back(row);
    }
    if (history.rows.empty()) history.by_date = false;
    if (history.by_date) {
      // Records are in file order already: a stable sort keeps it for one day.
      std::stable_sort(history.rows.begin(), history.rows.end(),
                       [](const assessment_row& a, const assessment_row& b) {
                         return a.day->serial() < b.day->serial();
                       });
      for (std::size_t i = 0; i < history.rows.size(); ++i) {
        history.order_differs |= history.rows[i].record != &records_[i];
      }
    }
    for (std::size_t i = 1; i < history.rows.size(); ++i) {
      assessment_row& row = history.rows[i];
      const std::int32_t total = row.record->fields.total;
      row.change_from_previous = total_change(history.rows[i - 1].record->fields.total, total);
      row.change_from_first = total_change(history.rows.front().record->fields.total, total);
    }
    out_.history(history);
  }

 private:
  renderer& out_;
  const date_reading& dates_;
  std::string_view file_;
  std::string_view first_name_;
  std::string_view last_name_;
  const std::string wanted_;
  std::vector<stored_record> records_;
};

}  // namespace

std::unique_ptr<view> make_history_view(renderer& out, const date_reading& dates,
                                        std::string_view file, const report_options& options) {
  return std::make_unique<history_view>(out, dates, file, options);
}
