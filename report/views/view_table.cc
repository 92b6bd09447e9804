// The table: every assessment in file order, each with the change since the
// same client's previous one by date. One dated before the client's latest so
// far was entered late: the history puts it elsewhere, so its change is left out.
#include <cstdint>
#include <string>
#include <vector>

#include "report/views/view.h"

namespace {

class table_view : public view {
 public:
  explicit table_view(table_renderer& out) : out_(out) {}

  // Dates are shown as typed: days only tell which entries came late, in the
  // order the records so far show, so the table streams the file once.
  bool shows_days() const override { return false; }

  void start() override { out_.table_start(); }

  void add(const stored_record& record, const std::optional<calendar_day>& day,
           std::size_t) override {
    assessment_row row = row_of(record);
    const assessment& fields = record.fields;
    // A record with no name is no client: nothing to take a change from.
    if (has_no_name(fields)) {
      out_.table_row(row);
      return;
    }
    bool added = false;
    const std::size_t hash = names_hash(fields.first_name, fields.last_name);
    std::size_t client = spellings_.find(fields.first_name, fields.last_name, hash);
    if (client == no_entry) {
      client = clients_.find_or_add(fields.first_name, fields.last_name, &added);
      spellings_.add(fields.first_name, fields.last_name, hash, static_cast<std::uint32_t>(client));
    }
    if (added) {
      latest_.push_back({fields.total, day});
    } else {
      latest& seen = latest_[client];
      if (day && seen.day && *day < *seen.day) {
        row.entered_late = true;
      } else if (!day && seen.day) {
        // A date that is no day among days: the history takes no change for it.
      } else {
        row.change_from_previous = total_change(seen.total, fields.total);
        seen = {fields.total, day ? day : seen.day};
      }
    }
    out_.table_row(row);
  }

  void fetch_ahead(const stored_record& record) const override {
    const assessment& fields = record.fields;
    if (!has_no_name(fields)) spellings_.fetch(names_hash(fields.first_name, fields.last_name));
  }

  void end() override { out_.table_end(); }

 private:
  table_renderer& out_;
  client_index clients_;
  spelling_numbers spellings_;  // the clients of the spellings seen
  // Each client's latest assessment so far: by date, or the last in the file.
  struct latest {
    std::int32_t total;
    std::optional<calendar_day> day;
  };
  std::vector<latest> latest_;  // by client
};

}  // namespace

std::unique_ptr<view> make_table_view(table_renderer& out) {
  return std::make_unique<table_view>(out);
}
