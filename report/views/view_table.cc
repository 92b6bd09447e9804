// The table: every assessment in file order, each with the change since the
// same client's previous one by date. One dated before the client's latest so
// far was entered late: the history puts it elsewhere, so its change is left out.
#include <cstdint>
#include <string>
#include <vector>

#include "report/views/views.h"

namespace {

class table_view : public view {
 public:
  explicit table_view(table_renderer& out) : out_(out) {}

  // Dates are shown as typed: days only tell which entries came late, in the
  // order the records so far show, so the table streams the file once.
  bool shows_days() const override { return false; }

  void start() override { out_.table_start(); }

  void add(const stored_record& record, const record_texts* texts,
           const std::optional<calendar_day>& day, std::size_t) override {
    assessment_row row = row_of(record);
    const assessment& fields = record.fields;
    // A record with no name is no client: nothing to take a change from.
    if (has_no_name(fields)) {
      out_.table_row(row);
      return;
    }
    bool added = false;
    const std::uint32_t client = client_of(fields, texts, &added);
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

  void end() override { out_.table_end(); }

 private:
  table_renderer& out_;
  // The client of a record's names: by their numbers when the reading gave
  // them, or else by their bytes; `added` when the client is new.
  std::uint32_t client_of(const assessment& fields, const record_texts* texts, bool* added) {
    std::size_t hash = 0;
    std::uint32_t client = no_entry;
    if (texts != nullptr) {
      client = numbered_.find(*texts);
    } else {
      hash = names_hash(fields.first_name, fields.last_name);
      client = spellings_.find(fields.first_name, fields.last_name, hash);
    }
    if (client != no_entry) return client;
    client = static_cast<std::uint32_t>(
        clients_.find_or_add(fields.first_name, fields.last_name, added));
    if (texts != nullptr) {
      numbered_.add(*texts, client);
    } else {
      spellings_.add(fields.first_name, fields.last_name, hash, client);
    }
    return client;
  }

  client_index clients_;
  // The clients of the spellings seen, by their numbers or by their bytes.
  numbered_names numbered_;
  spelling_numbers spellings_;
  // Each client's latest assessment so far: by date, or the last in the file.
  struct latest {
    std::int32_t total;
    std::optional<calendar_day> day;
  };
  std::pmr::vector<latest> latest_;  // by client
};

}  // namespace

std::unique_ptr<view> make_table_view(table_renderer& out) {
  return std::make_unique<table_view>(out);
}
