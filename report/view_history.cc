// A client's history: the records of one client, in file order, each with
// the change since the previous one and since the first.
#include <string>
#include <vector>

#include "report/view.h"

namespace {

class history_view : public view {
 public:
  history_view(renderer& out, std::string_view file, const report_options& options)
      : out_(out),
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
    history.rows.reserve(records_.size());
    for (const stored_record& record : records_) {
      assessment_row row = row_of(record);
      if (!history.rows.empty()) {
        row.change_from_previous =
            total_change(history.rows.back().record->fields.total, record.fields.total);
        row.change_from_first = total_change(records_.front().fields.total, record.fields.total);
      }
      history.rows.push_back(row);
    }
    if (!records_.empty()) {
      history.first_name = records_.front().fields.first_name;
      history.last_name = records_.front().fields.last_name;
    }
    out_.history(history);
  }

 private:
  renderer& out_;
  std::string_view file_;
  std::string_view first_name_;
  std::string_view last_name_;
  const std::string wanted_;
  std::vector<stored_record> records_;
};

}  // namespace

std::unique_ptr<view> make_history_view(renderer& out, std::string_view file,
                                        const report_options& options) {
  return std::make_unique<history_view>(out, file, options);
}
