// The table: every assessment in file order, each with the change since the
// same client's previous one.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "report/view.h"

namespace {

class table_view : public view {
 public:
  explicit table_view(renderer& out) : out_(out) {}

  void start() override { out_.table_start(); }

  void add(const stored_record& record) override {
    assessment_row row = row_of(record);
    const assessment& fields = record.fields;
    // One entry a client: memory grows with clients, not records.
    const auto [previous, first] =
        previous_totals_.try_emplace(client_key(fields.first_name, fields.last_name), fields.total);
    if (!first) {
      row.change_from_previous = total_change(previous->second, fields.total);
      previous->second = fields.total;
    }
    out_.table_row(row);
  }

 private:
  renderer& out_;
  std::unordered_map<std::string, std::int32_t> previous_totals_;
};

}  // namespace

std::unique_ptr<view> make_table_view(renderer& out) { return std::make_unique<table_view>(out); }
