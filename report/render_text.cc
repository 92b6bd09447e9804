// The report as text for an 80-column terminal: aligned columns, and a bar
// chart of a client's totals.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/renderer.h"
#include "report/safe_text.h"

namespace {

enum class align { left, right };

struct column {
  std::size_t width;
  align side;
};

// One line of aligned cells of printable text, a blank apart. A cell wider
// than its column pushes the rest of its line to the right rather than being cut.
template <std::size_t count>
void append_row(std::string* out, const std::array<column, count>& columns,
                const std::array<std::string_view, count>& cells) {
  const std::size_t line_start = out->size();
  // Room for the longest the line can be, written in place.
  std::size_t room = 1;
  for (std::size_t i = 0; i < count; ++i) room += 1 + columns[i].width + cells[i].size();
  out->resize(line_start + room);
  char* const begin = out->data() + line_start;
  char* at = begin;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view cell = cells[i];
    if (at != begin) *at++ = ' ';
    const std::size_t width = display_width(cell);
    const std::size_t pad = width < columns[i].width ? columns[i].width - width : 0;
    if (columns[i].side == align::right) at = std::fill_n(at, pad, ' ');
    at = std::copy(cell.begin(), cell.end(), at);
    if (columns[i].side == align::left) at = std::fill_n(at, pad, ' ');
  }
  while (at != begin && at[-1] == ' ') --at;
  *at++ = '\n';
  out->resize(static_cast<std::size_t>(at - out->data()));
}

// The chart of a client's history: one bar a record, a column for each point
// above the lowest total, so that it fits beside the other columns in 80.
constexpr std::size_t chart_length = highest_total - lowest_total;

std::size_t chart_column(std::int32_t total) {
  return static_cast<std::size_t>(total - lowest_total);  // from 1, for totals above the lowest
}

std::string chart_scale_labels() {
  std::string labels(chart_length, ' ');
  for (std::int32_t mark = lowest_total + 10; mark <= highest_total; mark += 10) {
    const std::string text = std::to_string(mark);
    labels.replace(chart_column(mark) - text.size(), text.size(), text);
  }
  for (const band_row& row : band_table) {
    if (row.highest >= highest_total) break;
    const std::string text = std::to_string(row.highest + 1);
    labels.replace(chart_column(row.highest + 1) - text.size(), text.size(), text);
  }
  return labels;
}

std::string chart_scale() {
  std::string scale(chart_length, '-');
  for (std::int32_t mark = lowest_total + 10; mark <= highest_total; mark += 10) {
    scale[chart_column(mark) - 1] = '+';
  }
  for (const band_row& row : band_table) {
    if (row.highest < highest_total) scale[chart_column(row.highest + 1) - 1] = '|';
  }
  return scale;
}

std::string chart_bar(std::int32_t total) {
  if (total <= lowest_total) return std::string();
  if (total <= highest_total) return std::string(chart_column(total), '#');
  return std::string(chart_length - 1, '#') + '>';  // beyond the scale
}

constexpr column number_column{6, align::right};
constexpr column date_column{10, align::left};
constexpr column name_column{15, align::left};
constexpr column total_column{5, align::right};
constexpr column band_column{12, align::left};
constexpr column k6_column{2, align::right};
constexpr column change_column{6, align::right};

// The table: record, date, first name, last name, total, band, k6, change.
constexpr std::array<column, 8> table_columns{number_column, date_column,  name_column,
                                              name_column,   total_column, band_column,
                                              k6_column,     change_column};
// The history: record, date, total, band, k6, chart.
constexpr std::array<column, 6> history_columns{number_column, date_column, total_column,
                                                band_column,   k6_column,   {0, align::left}};
// The caseload: first name, last name, assessments, first and latest (date and
// total), latest band, change.
constexpr std::array<column, 7> caseload_columns{
    name_column,       name_column,      {3, align::right}, {13, align::left},
    {13, align::left}, {8, align::left}, change_column};

std::string change_text(const std::optional<std::int64_t>& change) {
  return change ? signed_change(*change) : std::string();
}

// A date and a total in one cell, the totals aligned under one another.
std::string date_and_total(std::string_view date, std::int32_t total) {
  std::string cell = printable(date);
  const std::size_t width = display_width(cell);
  if (width < date_column.width) cell.append(date_column.width - width, ' ');
  const std::string number = std::to_string(total);
  if (number.size() < 2) cell.push_back(' ');
  return cell.append(" ").append(number);
}

class text_renderer : public table_renderer, public history_renderer, public caseload_renderer {
 public:
  explicit text_renderer(report_output& out) : out_(out), text_(out.text()) {}

  void table_start() override {
    append_row<8>(&text_, table_columns,
                  {"record", "date", "first name", "last name", "total", "band", "k6", "change"});
  }

  void table_row(const assessment_row& row) override {
    const stored_record& record = *row.record;
    const assessment& fields = record.fields;
    append_row<8>(
        &text_, table_columns,
        {std::to_string(record.number), printable(fields.todays_date), printable(fields.first_name),
         printable(fields.last_name), std::to_string(fields.total), shown_band(record.band),
         k6_text(row.k6), change_text(row.change_from_previous)});
    out_.flush_when_full();
  }

  void history(const client_history& history) override {
    if (history.rows.empty()) {
      text_.append("No records for ").append(printable(history.first_name)).append(" ");
      text_.append(printable(history.last_name)).append(" in ");
      text_.append(printable(history.file)).append(".\n");
      return;
    }
    text_.append("History of ").append(printable(history.first_name)).append(" ");
    text_.append(printable(history.last_name)).append(" in ");
    text_.append(printable(history.file)).append("\n");
    if (history.order_differs)
      text_.append("Listed by date; the file holds them in another order.\n");
    text_.append("\n");
    append_row<6>(&text_, history_columns,
                  {"record", "date", "total", "band", "k6", chart_scale_labels()});
    append_row<6>(&text_, history_columns, {"", "", "", "", "", chart_scale()});
    for (const assessment_row& row : history.rows) {
      const stored_record& record = *row.record;
      const assessment& fields = record.fields;
      append_row<6>(&text_, history_columns,
                    {std::to_string(record.number), printable(fields.todays_date),
                     std::to_string(fields.total), shown_band(record.band), k6_text(row.k6),
                     chart_bar(fields.total)});
      out_.flush_when_full();
    }
    const stored_record& first = *history.rows.front().record;
    const stored_record& latest = *history.rows.back().record;
    text_.append("\nfirst total ").append(std::to_string(first.fields.total));
    text_.append(", latest total ").append(std::to_string(latest.fields.total));
    text_.append(", change ")
        .append(signed_change(history.rows.back().change_from_first.value_or(0)))
        .append("\n");
  }

  void caseload(const ::caseload& caseload) override {
    append_row<7>(&text_, caseload_columns,
                  {"first name", "last name", "n", "first", "latest", "band", "change"});
    for (const client_row& client : caseload.rows) {
      append_row<7>(
          &text_, caseload_columns,
          {printable(client.first_name), printable(client.last_name), std::to_string(client.count),
           date_and_total(client.first_date, client.first_total),
           date_and_total(client.latest_date, client.latest_total), shown_band(client.latest_band),
           signed_change(client.change)});
      out_.flush_when_full();
    }
  }

 private:
  report_output& out_;
  std::string& text_;
};

}  // namespace

std::unique_ptr<renderer> make_text_renderer(report_output& out) {
  return std::make_unique<text_renderer>(out);
}
