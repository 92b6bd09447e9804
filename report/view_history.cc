// A client's history: the records of one client, by date when every date
// reads as a day (file order for the same day), otherwise in file order; each
// with the change since the previous one and since the first.
#include <algorithm>
#include <string>
#include <vector>

#include "report/view.h"

namespace {

// Collects one client's records while they are read, then builds the whole history at the end and
// passes it on in a single call. add compares client keys and keeps copies of the matches; end
// reads their dates, orders the rows and only then fills in the changes, which depend on that
// order. Without a match the renderer still gets a history, with no rows.
class history_view : public view {
 public:
  history_view(history_renderer& out, const date_reading& dates, std::string_view file,
               const report_options& options)
      : out_(out),
        dates_(dates),
        file_(file),
        first_name_(options.first_name),
        last_name_(options.last_name),
        wanted_(client_key(options.first_name, options.last_name)) {}

  void add(const stored_record& record, const std::optional<calendar_day>&) override {
    if (client_key(record.fields.first_name, record.fields.last_name) == wanted_) {
      records_.push_back(record);
    }
  }

  void end() override {
    client_history history{file_, first_name_, last_name_, {}};
    if (!records_.empty()) {
      // The spelling in the first matching record replaces the one asked for.
      history.first_name = records_.front().fields.first_name;
      history.last_name = records_.front().fields.last_name;
    }
    std::vector<std::optional<calendar_day>> days;
    days.reserve(records_.size());
    for (const stored_record& record : records_)
      days.push_back(dates_.day(record.fields.todays_date));
    // all_of is true for an empty range, so the first test keeps a history without records from
    // counting as by date.
    history.by_date = !days.empty() && std::all_of(days.begin(), days.end(),
                                                   [](const auto& d) { return d.has_value(); });
    history.rows.reserve(records_.size());
    for (const std::size_t i : assessment_order(days)) {
      assessment_row row = row_of(records_[i]);
      row.day = days[i];
      // Before the push, rows.size() is the place this row will take: an order of 0, 2, 1 sets the
      // flag at the second row.
      history.order_differs |= i != history.rows.size();
      history.rows.push_back(row);
    }
    // The first row has nothing to compare with. For totals 30, 24 and 27, the last row compares
    // 27 with 24 and with 30.
    for (std::size_t i = 1; i < history.rows.size(); ++i) {
      assessment_row& row = history.rows[i];
      const std::int32_t total = row.record->fields.total;
      row.change_from_previous = total_change(history.rows[i - 1].record->fields.total, total);
      row.change_from_first = total_change(history.rows.front().record->fields.total, total);
    }
    out_.history(history);
  }

 private:
  history_renderer& out_;
  const date_reading& dates_;
  // The text behind these three views must outlive this object.
  std::string_view file_;
  std::string_view first_name_;
  std::string_view last_name_;
  const std::string wanted_;
  std::vector<stored_record> records_;
};

}  // namespace

std::unique_ptr<view> make_history_view(history_renderer& out, const date_reading& dates,
                                        std::string_view file, const report_options& options) {
  return std::make_unique<history_view>(out, dates, file, options);
}
