// The report as JSON Lines: one JSON object a line, for each row the CSV has,
// with the CSV's fields: numbers as numbers, the band by its name, and null
// for a K6 or a day that is not there. Written by nlohmann's JSON library.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "report/views/renderer.h"
#include "report/views/safe_text.h"

namespace {

using json = nlohmann::ordered_json;

class json_renderer : public table_renderer, public history_renderer, public caseload_renderer {
 public:
  json_renderer(report_output& out, bool to_terminal, bool hidden)
      : out_(out), text_(out.text()), to_terminal_(to_terminal), hidden_(hidden) {}

  void with_voided_columns() override { voided_columns_ = true; }

  void table_start() override {}

  void table_row(const assessment_row& row) override {
    json line = assessment_line(row);
    if (voided_columns_) add_void(&line, row.voided);
    append(line);
  }

  void history(const client_history& history) override {
    for (const assessment_row& row : history.rows) {
      json line = assessment_line(row);
      line["change_from_previous"] = optional(row.change_from_previous);
      line["change_from_first"] = optional(row.change_from_first);
      line["change_class"] =
          row.class_from_first ? json(words_of(*row.class_from_first).code) : json(nullptr);
      line[std::string(episode_table.code)] = row.episode ? json(*row.episode) : json(nullptr);
      line["days_since_previous"] = optional(row.days_since_previous);
      append(line);
    }
  }

 private:
  // The void of a row, null for a row that is not voided; under client ids
  // only the day.
  void add_void(json* line, const void_mark* mark) const {
    (*line)[std::string(void_at_words.code)] =
        mark == nullptr ? json(nullptr) : json(text(hidden_ ? mark->at.substr(0, 10) : mark->at));
    (*line)[std::string(void_by_words.code)] =
        mark == nullptr || hidden_ ? json(nullptr) : json(text(mark->by));
    (*line)[std::string(void_reason_words.code)] =
        mark == nullptr || hidden_ ? json(nullptr) : json(text(mark->reason));
  }

  json assessment_line(const assessment_row& row) const {
    const stored_record& record = *row.record;
    const assessment& fields = record.fields;
    json line;
    line["record"] = record.number;
    add_names(&line, fields.first_name, fields.last_name);
    line["date"] = text(fields.todays_date);
    for (std::size_t i = 0; i < fields.answers.size(); ++i) {
      line["q" + std::to_string(i + 1)] = fields.answers[i];
    }
    line["total"] = fields.total;
    line["band"] = band_name(record.band);
    line["k6"] = row.k6 ? json(*row.k6) : json(nullptr);
    line["iso_date"] = day(row.day);
    line["source"] = text(row.source);
    return line;
  }

 public:
  void caseload(const ::caseload& caseload) override {
    const std::vector<std::size_t> places = list_places(caseload);
    for (std::size_t row = 0; row < caseload.rows.size(); ++row) {
      const client_row& client = caseload.rows[row];
      json line;
      add_names(&line, client.first_name, client.last_name);
      line["assessments"] = client.count;
      line["first_date"] = text(client.first_date);
      line["first_total"] = client.first_total;
      line["latest_date"] = text(client.latest_date);
      line["latest_total"] = client.latest_total;
      line["latest_band"] = band_name(client.latest_band);
      line["change"] = optional(client.change);
      line["first_iso_date"] = day(client.first_day);
      line["latest_iso_date"] = day(client.latest_day);
      line["outcome"] = client.outcome ? json(words_of(*client.outcome).code) : json(nullptr);
      line["days_since_latest"] = optional(client.days_since_latest);
      line["attention"] = attention_codes(client.attention);
      line[std::string(episode_table.code)] = client.episode;
      line["ended"] = client.ended;
      line["days_undecided"] = client.days_undecided;
      line["unnamed_record"] = client.unnamed.empty() ? json(nullptr) : json(text(client.unnamed));
      line["list_place"] = places[row] == 0 ? json(nullptr) : json(places[row]);
      append(line);
    }
  }

 private:
  // Stored text as it is, but on a terminal, where only what is printable
  // goes; bytes that are not UTF-8 become U+FFFD when the line is written.
  std::string text(std::string_view stored) const {
    return to_terminal_ ? printable(stored) : std::string(stored);
  }

  // With client ids, one field in place of the names.
  void add_names(json* line, std::string_view first_name, std::string_view last_name) const {
    if (hidden_) {
      (*line)["client_id"] = text(first_name);
    } else {
      (*line)["first_name"] = text(first_name);
      (*line)["last_name"] = text(last_name);
    }
  }

  static json optional(const std::optional<std::int64_t>& number) {
    return number ? json(*number) : json(nullptr);
  }

  static json day(const std::optional<calendar_day>& day) {
    return day ? json(day->iso()) : json(nullptr);
  }

  void append(const json& line) {
    text_.append(line.dump(-1, ' ', false, json::error_handler_t::replace)).push_back('\n');
    out_.flush_when_full();
  }

  report_output& out_;
  std::string& text_;
  const bool to_terminal_;
  const bool hidden_;
  bool voided_columns_ = false;
};

}  // namespace

std::unique_ptr<renderer> make_json_renderer(report_output& out, bool to_terminal, bool hidden) {
  return std::make_unique<json_renderer>(out, to_terminal, hidden);
}
