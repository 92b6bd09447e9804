// The report as comma-separated values (RFC 4180), one header line and a line
// for each row, each ended by CR LF.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>

#include "report/views/renderer.h"
#include "report/views/safe_text.h"

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view assessments_header =
    "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
    "source";
// A history's rows add each change and its class.
std::string history_columns() {
  return ",change_from_previous,change_from_first,change_class," + std::string(episode_table.code) +
         ",days_since_previous";
}
// The void's columns, in the order of its words.
std::string voided_header() {
  std::string header;
  for (const void_words& part : void_table) header.append(",").append(part.code);
  return header;
}
std::string caseload_header() {
  return "first_name,last_name,assessments,first_date,first_total,latest_date,latest_total,"
         "latest_band,change,first_iso_date,latest_iso_date,outcome,days_since_latest,attention," +
         std::string(episode_table.code) + ",ended,days_undecided,unnamed_record,list_place";
}

class csv_renderer : public table_renderer, public history_renderer, public caseload_renderer {
 public:
  csv_renderer(report_output& out, bool to_terminal, bool hidden)
      : out_(out), text_(out.text()), to_terminal_(to_terminal), hidden_(hidden) {}

  void with_voided_columns() override { voided_columns_ = true; }

  void table_start() override {
    append_header(assessments_header, voided_columns_ ? voided_header() : std::string());
  }

  void table_row(const assessment_row& row) override {
    append_assessment(row);
    if (voided_columns_) append_void(row.voided);
    text_.append(line_end);
    out_.flush_when_full();
  }

  void history(const client_history& history) override {
    append_header(assessments_header, history_columns());
    for (const assessment_row& row : history.rows) {
      append_assessment(row);
      add_change(row.change_from_previous);
      add_change(row.change_from_first);
      text_.push_back(',');
      if (row.class_from_first) text_.append(words_of(*row.class_from_first).code);
      text_.push_back(',');
      if (row.episode) append_number(*row.episode);
      text_.push_back(',');
      if (row.days_since_previous) append_number(*row.days_since_previous);
      text_.append(line_end);
      out_.flush_when_full();
    }
  }

  void caseload(const ::caseload& caseload) override {
    append_header(caseload_header());
    const std::vector<std::size_t> places = list_places(caseload);
    for (std::size_t row = 0; row < caseload.rows.size(); ++row) {
      const client_row& client = caseload.rows[row];
      append_text(client.first_name);
      if (!hidden_) add_text(client.last_name);
      add_number(client.count);
      add_text(client.first_date);
      add_number(client.first_total);
      add_text(client.latest_date);
      add_number(client.latest_total);
      text_.append(",").append(band_name(client.latest_band));
      text_.append(",").append(number_text(client.change, true));  // empty with no change
      add_day(client.first_day);
      add_day(client.latest_day);
      text_.push_back(',');
      if (client.outcome) text_.append(words_of(*client.outcome).code);
      text_.push_back(',');
      if (client.days_since_latest) append_number(*client.days_since_latest);
      text_.push_back(',');
      append_attention_codes(&text_, client.attention);
      add_number(client.episode);
      text_.append(client.ended ? ",1" : ",0");
      text_.append(client.days_undecided ? ",1" : ",0");
      add_text(client.unnamed);
      text_.push_back(',');
      if (places[row] != 0) append_number(places[row]);
      text_.append(line_end);
      out_.flush_when_full();
    }
  }

 private:
  // The assessment's cells, with no line end, written in place: a table may
  // have a row for every one of a million records.
  void append_assessment(const assessment_row& row) {
    const stored_record& record = *row.record;
    const assessment& fields = record.fields;
    const std::string_view first_name = cell_text(fields.first_name, &first_name_room_);
    const std::string_view last_name =
        hidden_ ? std::string_view() : cell_text(fields.last_name, &last_name_room_);
    const std::string_view date = cell_text(fields.todays_date, &date_room_);
    const std::string_view band = band_name(record.band);
    const std::string_view source = source_cell(row.source);
    constexpr std::size_t numbers = std::tuple_size<answer_list>::value + 2;  // and total, K6
    const std::size_t room = 24 + 3 + csv_cell_room(first_name) + csv_cell_room(last_name) +
                             csv_cell_room(date) + numbers * number_room + 1 + band.size() + 2 +
                             iso_day_size + source.size();
    const std::size_t start = text_.size();
    text_.resize(start + room);
    char* at = text_.data() + start;
    at = std::to_chars(at, at + 24, record.number).ptr;
    *at++ = ',';
    at = put_csv_text(at, first_name);
    if (!hidden_) {
      *at++ = ',';
      at = put_csv_text(at, last_name);
    }
    *at++ = ',';
    at = put_csv_text(at, date);
    for (std::int32_t answer : fields.answers) at = put_number(at, answer);
    at = put_number(at, fields.total);
    *at++ = ',';
    at = put_text(at, band);
    if (row.k6) {
      at = put_number(at, *row.k6);
    } else {
      *at++ = ',';
    }
    *at++ = ',';
    if (row.day) at = row.day->write_iso(at);
    at = put_text(at, source);
    text_.resize(static_cast<std::size_t>(at - text_.data()));
  }

  // The void of a row: its time, the account and the reason; empty cells for
  // a row that is not voided, and under client ids only the day.
  void append_void(const void_mark* mark) {
    if (mark == nullptr) {
      text_.append(",,,");
      return;
    }
    text_.push_back(',');
    text_.append(hidden_ ? mark->at.substr(0, 10) : mark->at);
    add_text(hidden_ ? std::string() : mark->by);
    add_text(hidden_ ? std::string() : mark->reason);
  }

  void add_change(const std::optional<std::int64_t>& change) {
    text_.push_back(',');
    if (change) text_.append(signed_change(*change));
  }

  // A header line: with client ids, one column in place of the names.
  void append_header(std::string_view header, std::string_view more = {}) {
    constexpr std::string_view names = "first_name,last_name";
    const std::size_t at = header.find(names);
    if (hidden_ && at != std::string_view::npos) {
      text_.append(header.substr(0, at))
          .append("client_id")
          .append(header.substr(at + names.size()));
    } else {
      text_.append(header);
    }
    text_.append(more).append(line_end);
  }

  // The cell of the file a row was read from, with its comma: the same for
  // row after row, so it is made once for each file.
  std::string_view source_cell(std::string_view source) {
    if (source.data() != source_.data() || source.size() != source_.size()) {
      source_ = source;
      source_cell_.assign(",");
      append_csv_text(&source_cell_, cell_text(source, &room_));
    }
    return source_cell_;
  }

  // A text as its cell holds it: CSV keeps the bytes as stored unless it
  // goes to a terminal, where they are made printable, in `room`.
  std::string_view cell_text(std::string_view text, std::string* room) const {
    return to_terminal_ ? printable_in(text, room) : text;
  }

  void append_text(std::string_view text) { append_csv_text(&text_, cell_text(text, &room_)); }

  void add_text(std::string_view text) {
    text_.push_back(',');
    append_text(text);
  }

  // A day as YYYY-MM-DD, which every spreadsheet and database reads as a
  // date; an empty cell for a date that stays text.
  void add_day(const std::optional<calendar_day>& day) {
    text_.push_back(',');
    if (day) {
      char iso[iso_day_size];
      text_.append(iso, static_cast<std::size_t>(day->write_iso(iso) - iso));
    }
  }

  template <typename number>
  void append_number(number value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
    text_.append(digits, static_cast<std::size_t>(end.ptr - digits));
  }

  // A comma and a number of at most 32 bits, which takes at most
  // `number_room` characters.
  static constexpr std::size_t number_room = 12;
  static char* put_number(char* at, std::int32_t value) {
    *at++ = ',';
    if (value >= 0 && value <= 9) {  // an answer, as a rule
      *at++ = static_cast<char>('0' + value);
      return at;
    }
    return std::to_chars(at, at + number_room - 1, value).ptr;
  }

  template <typename number>
  void add_number(number value) {
    text_.push_back(',');
    append_number(value);
  }

  report_output& out_;
  std::string& text_;
  const bool to_terminal_;
  const bool hidden_;
  bool voided_columns_ = false;
  std::string_view source_;  // the file of source_cell_
  std::string source_cell_;
  std::string first_name_room_;  // a row's texts made printable for a terminal
  std::string last_name_room_;
  std::string date_room_;
  std::string room_;  // any other text made printable for a terminal
};

}  // namespace

std::unique_ptr<renderer> make_csv_renderer(report_output& out, bool to_terminal, bool hidden) {
  return std::make_unique<csv_renderer>(out, to_terminal, hidden);
}
