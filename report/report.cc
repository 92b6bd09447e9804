#include "report/report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interview/scoring.h"
#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "record/record_reader.h"
#include "report/report_html.h"
#include "report/report_text.h"

namespace {

// A client is the pair of names, equal after normalisation and case folding.
std::string client_key(std::string_view first_name, std::string_view last_name) {
  // A tab is never part of a name.
  return matching_key(first_name) + '\t' + matching_key(last_name);
}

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
  auto cell = cells.begin();
  for (const column& c : columns) {
    if (out->size() > line_start) out->push_back(' ');
    const std::size_t width = display_width(*cell);
    const std::size_t pad = width < c.width ? c.width - width : 0;
    if (c.side == align::right) out->append(pad, ' ');
    out->append(*cell);
    if (c.side == align::left) out->append(pad, ' ');
    ++cell;
  }
  while (out->size() > line_start && out->back() == ' ') out->pop_back();
  out->push_back('\n');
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
// The clients: first name, last name, assessments, first and latest (date and
// total), latest band, change.
constexpr std::array<column, 7> clients_columns{
    name_column,       name_column,      {3, align::right}, {13, align::left},
    {13, align::left}, {8, align::left}, change_column};

constexpr std::string_view csv_line_end = "\r\n";
constexpr std::string_view csv_header =
    "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6";
constexpr std::string_view clients_csv_header =
    "first_name,last_name,assessments,first_date,first_total,latest_date,latest_total,"
    "latest_band,change";

class report_writer {
 public:
  report_writer(const report_options& options, std::string_view file_name, std::ostream& out)
      : options_(options), file_name_(file_name), out_(out) {}

  bool failed() const { return !out_; }

  void begin() {
    if (options_.format == report_format::csv) {
      text_.append(options_.form == report_form::clients ? clients_csv_header : csv_header);
      text_.append(csv_line_end);
    } else if (options_.format == report_format::text && options_.form == report_form::table) {
      append_row<8>(&text_, table_columns,
                    {"record", "date", "first name", "last name", "total", "band", "k6", "change"});
    }
  }

  void add(const stored_record& record) {
    const assessment& fields = record.fields;
    switch (options_.form) {
      case report_form::table:
        options_.format == report_format::csv ? add_csv(record) : add_table(record);
        break;
      case report_form::client:
        if (client_key(fields.first_name, fields.last_name) != wanted_key_) return;
        if (options_.format == report_format::csv) {
          add_csv(record);
        } else if (options_.format == report_format::html) {
          client_records_.push_back(record);
        } else {
          add_history(record);
        }
        break;
      case report_form::clients:
        add_to_clients(record);
        break;
    }
    if (text_.size() >= flush_size) flush();
  }

  void end() {
    switch (options_.form) {
      case report_form::table:
        break;
      case report_form::client:
        end_client();
        break;
      case report_form::clients:
        end_clients();
        break;
    }
    flush();
  }

 private:
  static constexpr std::size_t flush_size = 1 << 16;

  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

  void add_csv_cell(std::string_view text) {
    text_.push_back(',');
    append_csv_text(&text_, csv_cell(text));
  }

  void add_csv(const stored_record& record) {
    const assessment& fields = record.fields;
    text_.append(std::to_string(record.number));
    add_csv_cell(fields.first_name);
    add_csv_cell(fields.last_name);
    add_csv_cell(fields.todays_date);
    for (std::int32_t answer : fields.answers) text_.append(",").append(std::to_string(answer));
    text_.append(",").append(std::to_string(fields.total));
    text_.append(",").append(band_name(record.band)).append(",");
    if (const std::optional<int> k6 = k6_score(fields.answers)) text_.append(std::to_string(*k6));
    text_.append(csv_line_end);
  }

  void add_table(const stored_record& record) {
    const assessment& fields = record.fields;
    std::string change;
    // One entry a client: the table's memory grows with clients, not records.
    const auto [previous, first] =
        previous_totals_.try_emplace(client_key(fields.first_name, fields.last_name), fields.total);
    if (!first) {
      change = signed_change(std::int64_t{fields.total} - previous->second);
      previous->second = fields.total;
    }
    append_row<8>(
        &text_, table_columns,
        {std::to_string(record.number), printable(fields.todays_date), printable(fields.first_name),
         printable(fields.last_name), std::to_string(fields.total), band_name(record.band),
         k6_text(k6_score(fields.answers)), change});
  }

  void add_history(const stored_record& record) {
    const assessment& fields = record.fields;
    if (shown_ == 0) {
      text_.append("History of ").append(printable(fields.first_name)).append(" ");
      text_.append(printable(fields.last_name)).append(" in ");
      text_.append(printable(file_name_)).append("\n\n");
      append_row<6>(&text_, history_columns,
                    {"record", "date", "total", "band", "k6", chart_scale_labels()});
      append_row<6>(&text_, history_columns, {"", "", "", "", "", chart_scale()});
      first_total_ = fields.total;
    }
    append_row<6>(
        &text_, history_columns,
        {std::to_string(record.number), printable(fields.todays_date), std::to_string(fields.total),
         band_name(record.band), k6_text(k6_score(fields.answers)), chart_bar(fields.total)});
    latest_total_ = fields.total;
    ++shown_;
  }

  void end_client() {
    if (options_.format == report_format::html) {
      text_.append(
          client_page(file_name_, options_.first_name, options_.last_name, client_records_));
    } else if (options_.format == report_format::text) {
      if (shown_ == 0) {
        text_.append("No records for ").append(printable(options_.first_name)).append(" ");
        text_.append(printable(options_.last_name)).append(" in ");
        text_.append(printable(file_name_)).append(".\n");
      } else {
        text_.append("\nfirst total ").append(std::to_string(first_total_));
        text_.append(", latest total ").append(std::to_string(latest_total_));
        text_.append(", change ")
            .append(signed_change(std::int64_t{latest_total_} - first_total_))
            .append("\n");
      }
    }
  }

  void add_to_clients(const stored_record& record) {
    const assessment& fields = record.fields;
    const auto [entry, first] =
        clients_.try_emplace(client_key(fields.first_name, fields.last_name));
    client_summary& client = entry->second;
    if (first) {
      client.first_name = fields.first_name;
      client.last_name = fields.last_name;
      client.first_date = fields.todays_date;
      client.first_total = fields.total;
    }
    ++client.count;
    client.latest_date = fields.todays_date;
    client.latest_total = fields.total;
    client.latest_band = record.band;
  }

  void end_clients() {
    std::vector<std::pair<std::string, const client_summary*>> order;
    order.reserve(clients_.size());
    for (const auto& [key, client] : clients_) {
      order.emplace_back(
          matching_key(client.last_name) + '\t' + matching_key(client.first_name) + '\t' + key,
          &client);
    }
    std::sort(order.begin(), order.end());

    if (options_.format == report_format::html) {
      std::vector<client_summary> sorted;
      sorted.reserve(order.size());
      for (const auto& entry : order) sorted.push_back(*entry.second);
      text_.append(caseload_page(file_name_, sorted));
      return;
    }
    if (options_.format == report_format::text) {
      append_row<7>(&text_, clients_columns,
                    {"first name", "last name", "n", "first", "latest", "band", "change"});
    }
    for (const auto& entry : order) {
      const client_summary& client = *entry.second;
      const std::string change =
          signed_change(std::int64_t{client.latest_total} - client.first_total);
      if (options_.format == report_format::csv) {
        append_csv_text(&text_, csv_cell(client.first_name));
        add_csv_cell(client.last_name);
        text_.append(",").append(std::to_string(client.count));
        add_csv_cell(client.first_date);
        text_.append(",").append(std::to_string(client.first_total));
        add_csv_cell(client.latest_date);
        text_.append(",").append(std::to_string(client.latest_total));
        text_.append(",").append(band_name(client.latest_band));
        text_.append(",").append(change).append(csv_line_end);
      } else {
        append_row<7>(
            &text_, clients_columns,
            {printable(client.first_name), printable(client.last_name),
             std::to_string(client.count), date_and_total(client.first_date, client.first_total),
             date_and_total(client.latest_date, client.latest_total), band_name(client.latest_band),
             change});
      }
      if (text_.size() >= flush_size) flush();
    }
  }

  std::string csv_cell(std::string_view text) const {
    return options_.csv_to_terminal ? printable(text) : std::string(text);
  }

  static std::string date_and_total(std::string_view date, std::int32_t total) {
    std::string cell = printable(date);
    const std::size_t width = display_width(cell);
    if (width < date_column.width) cell.append(date_column.width - width, ' ');
    const std::string number = std::to_string(total);
    if (number.size() < 2) cell.push_back(' ');
    return cell.append(" ").append(number);
  }

  const report_options& options_;
  std::string_view file_name_;
  std::ostream& out_;
  std::string text_;
  const std::string wanted_key_ = client_key(options_.first_name, options_.last_name);
  std::unordered_map<std::string, std::int32_t> previous_totals_;
  std::unordered_map<std::string, client_summary> clients_;
  std::vector<stored_record> client_records_;
  std::uint64_t shown_ = 0;
  std::int32_t first_total_ = 0;
  std::int32_t latest_total_ = 0;
};

std::string at_record(std::string_view file, const stored_record& record) {
  return std::string(file) + ": record " + std::to_string(record.number) + " at byte " +
         std::to_string(record.offset);
}

}  // namespace

bool run_report(const report_options& options, std::ostream& out,
                const std::function<void(const std::string&)>& warn) {
  const bool from_input = options.file == "-";
  const std::string file_name = from_input ? "standard input" : options.file;
  std::string reason;
  std::FILE* file =
      from_input ? stdin : open_for_reading(options.file, options.file_named, &reason);
  if (file == nullptr) {
    warn("cannot read " + file_name + ": " + with_owner(options.file, reason));
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(from_input ? nullptr : file,
                                                               &std::fclose);
  if (from_input) use_binary_mode(stdin);

  report_writer writer(options, file_name, out);
  record_reader reader(file);
  stored_record record;
  std::string err;
  bool complete = true;
  bool begun = false;
  while (!writer.failed()) {
    const read_result result = reader.next(&record, &err);
    // Nothing is shown of a file that cannot be read at all.
    if (!begun && result != read_result::failed && result != read_result::utf16) {
      writer.begin();
      begun = true;
    }
    if (result == read_result::end) break;
    if (result == read_result::failed) {
      warn("cannot read " + file_name + ": " + err);
      complete = false;
      break;
    }
    if (result == read_result::utf16) {
      warn(file_name + ": this file is UTF-16; save it as UTF-8 and try again");
      complete = false;
      break;
    }
    if (result == read_result::damaged) {
      warn(file_name + ": bytes " + std::to_string(record.offset) + " to " +
           std::to_string(record.offset + record.size - 1) + " are damaged; skipped");
      complete = false;
      continue;
    }
    const std::string problem = record_problem(record);
    if (!problem.empty()) {
      warn(at_record(file_name, record) + ": " + problem);
      complete = false;
    }
    writer.add(record);
  }
  if (begun && !writer.failed()) writer.end();
  return complete;
}
