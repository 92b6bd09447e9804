// The report as comma-separated values (RFC 4180), one header line and a line
// for each row, each ended by CR LF.
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>

#include "report/renderer.h"
#include "report/safe_text.h"

namespace {

constexpr std::string_view line_end = "\r\n";
// table_row writes its cells in this order, so the two have to change together.
constexpr std::string_view assessments_header =
    "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date";
constexpr std::string_view caseload_header =
    "first_name,last_name,assessments,first_date,first_total,latest_date,latest_total,"
    "latest_band,change,first_iso_date,latest_iso_date";

// Appends straight to the output's own text, a cell at a time. The add_ methods put a comma before
// their cell and the append_ ones do not, so each row opens with an append_ call.
class csv_renderer : public renderer {
 public:
  csv_renderer(report_output& out, bool to_terminal)
      : out_(out), text_(out.text()), to_terminal_(to_terminal) {}

  bool table_shows_changes() const override { return false; }
  bool table_shows_days() const override { return true; }
  void table_start() override { text_.append(assessments_header).append(line_end); }

  void table_row(const assessment_row& row) override {
    const stored_record& record = *row.record;
    const assessment& fields = record.fields;
    append_number(record.number);
    add_text(fields.first_name);
    add_text(fields.last_name);
    add_text(fields.todays_date);
    // The header names q1 to q10, so there have to be ten answers for the later cells to stand
    // under their names.
    for (std::int32_t answer : fields.answers) add_number(answer);
    add_number(fields.total);
    text_.append(",").append(band_name(record.band)).append(",");
    // The comma is already written, so a missing K6 leaves an empty cell and the day stays in its
    // column.
    if (row.k6) append_number(*row.k6);
    add_day(row.day);
    text_.append(line_end);
    // Called between rows, when the text ends with a whole line.
    out_.flush_when_full();
  }

  void history(const client_history& history) override {
    table_start();
    for (const assessment_row& row : history.rows) table_row(row);
  }

  void caseload(const ::caseload& caseload) override {
    text_.append(caseload_header).append(line_end);
    for (const client_row& client : caseload.rows) {
      append_text(client.first_name);
      add_text(client.last_name);
      add_number(client.count);
      add_text(client.first_date);
      add_number(client.first_total);
      add_text(client.latest_date);
      add_number(client.latest_total);
      text_.append(",").append(band_name(client.latest_band));
      text_.append(",").append(signed_change(client.change));
      add_day(client.first_day);
      add_day(client.latest_day);
      text_.append(line_end);
      out_.flush_when_full();
    }
  }

 private:
  // CSV keeps the bytes as stored unless it goes to a terminal.
  void append_text(std::string_view text) {
    // printable comes before the CSV step, so that any quoting is worked out on the text as it is
    // shown.
    if (to_terminal_) {
      append_csv_text(&text_, printable(text));
    } else {
      append_csv_text(&text_, text);
    }
  }

  void add_text(std::string_view text) {
    text_.push_back(',');
    append_text(text);
  }

  // A day as YYYY-MM-DD, which every spreadsheet and database reads as a
  // date; an empty cell for a date that stays text.
  void add_day(const std::optional<calendar_day>& day) {
    text_.push_back(',');
    if (day) text_.append(day->iso());
  }

  template <typename number>
  void append_number(number value) {
    // The longest 64-bit integers take 20 characters, as -9223372036854775808 does, so to_chars
    // has room and its error code is not looked at. It writes no terminating null, hence the
    // length taken from end.ptr.
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
    text_.append(digits, static_cast<std::size_t>(end.ptr - digits));
  }

  template <typename number>
  void add_number(number value) {
    text_.push_back(',');
    append_number(value);
  }

  report_output& out_;
  std::string& text_;
  const bool to_terminal_;
};

}  // namespace

// The renderer keeps references to out and to its text, so out has to outlive it.
std::unique_ptr<renderer> make_csv_renderer(report_output& out, bool to_terminal) {
  return std::make_unique<csv_renderer>(out, to_terminal);
}
