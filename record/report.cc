/*
 * Reads a record file from start to end and writes it as a table, as one client's history with a
 * bar chart, or as CSV. run_report owns the file and the loop: it takes records from
 * record_reader, sends troubles to `warn`, and passes the rest to report_writer, which must see
 * begin, then add for the records in file order, then end. The writer collects its text in one
 * buffer and hands it to the stream in large blocks. Changes between totals depend on the file's
 * order, as they compare a record with the client's record before it.
 */
#include "record/report.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "interview/system_reason.h"
#include "record/record_reader.h"

namespace {

// Leaving out a default lets a compiler warn when a new band is not handled here; a value outside
// the enum still gets a name.
std::string_view band_name(score_band band) {
  switch (band) {
    case score_band::well:
      return "well";
    case score_band::mild:
      return "mild";
    case score_band::moderate:
      return "moderate";
    case score_band::severe:
      return "severe";
    case score_band::out_of_range:
      break;
  }
  return "out_of_range";
}

void append_number(std::string* out, std::int64_t value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room and its error code needs no check. It writes no terminating zero, hence the
  // explicit length.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A rise gets a plus sign, while a fall brings its own minus: 3 gives "+3", -3 gives "-3" and 0
// gives "0".
std::string signed_change(std::int64_t change) {
  std::string text = change > 0 ? "+" : "";
  append_number(&text, change);
  return text;
}

// Folds A to Z alone, whatever the locale. Bytes of multi-byte UTF-8 letters pass unchanged, so
// "É" and "é" stay different.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Must fold case as client_key does, or the history and the table would disagree on which records
// belong to one client.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A client is the pair of names, whatever the letter case.
std::string client_key(const assessment& fields) {
  std::string key;
  key.reserve(fields.first_name.size() + fields.last_name.size() + 1);
  for (char c : fields.first_name) key += ascii_lower(c);
  key += '\t';  // never part of a name
  for (char c : fields.last_name) key += ascii_lower(c);
  return key;
}

// Text from a file, made safe to show on a terminal: control bytes would move
// the cursor or change colours.
std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return shown;
}

// Columns on a terminal: UTF-8 continuation bytes take no room of their own.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  // The comparison adds 1 or 0: "é" is the bytes 0xc3 0xa9, of which the first counts and the
  // second does not, giving width 1.
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return width;
}

enum class align { left, right };

struct column {
  std::size_t width;
  align side;
};

// One line of aligned cells, two blanks apart. A cell wider than its column
// pushes the rest of its line to the right rather than being cut.
template <std::size_t count>
void append_row(std::string* out, const std::array<column, count>& columns,
                const std::array<std::string_view, count>& cells) {
  // `out` already holds earlier lines, so both the gap between cells and the trimming of trailing
  // blanks are measured from here.
  const std::size_t line_start = out->size();
  auto cell = cells.begin();
  for (const column& c : columns) {
    if (out->size() > line_start) out->append(2, ' ');
    const std::size_t width = display_width(*cell);
    // The widths are unsigned: without the test, a cell wider than its column would wrap to an
    // enormous pad.
    const std::size_t pad = width < c.width ? c.width - width : 0;
    if (c.side == align::right) out->append(pad, ' ');
    out->append(*cell);
    if (c.side == align::left) out->append(pad, ' ');
    ++cell;
  }
  while (out->size() > line_start && out->back() == ' ') out->pop_back();
  out->push_back('\n');
}

constexpr column number_column{6, align::right};
constexpr column date_column{10, align::left};
constexpr column name_column{15, align::left};
constexpr column total_column{5, align::right};
constexpr column band_column{12, align::left};
constexpr column change_column{6, align::right};
// Width 0 means no padding; as the last column, the chart can have any length without moving other
// cells.
constexpr column chart_column{0, align::left};

// The table: record, date, first name, last name, total, band, change.
constexpr std::array<column, 7> table_columns{number_column, date_column, name_column,  name_column,
                                              total_column,  band_column, change_column};
// The history: record, date, total, band, chart.
constexpr std::array<column, 5> history_columns{number_column, date_column, total_column,
                                                band_column, chart_column};

// The chart of a client's history: one bar a record, as long as its total.
constexpr std::size_t scale_length = 50;
// These totals are drawn as '|' on the scale, the other marks as '+'.
constexpr int cut_offs[] = {20, 25, 30};

// Each label ends in the column of its mark: "10" replaces the blanks at indexes 8 and 9, so its 0
// stands in column 10. Replacing as many characters as are written keeps the line at scale_length.
std::string chart_scale_labels() {
  std::string labels(scale_length, ' ');
  for (int mark : {10, 20, 25, 30, 40, 50}) {
    const std::string text = std::to_string(mark);
    labels.replace(static_cast<std::size_t>(mark) - text.size(), text.size(), text);
  }
  return labels;
}

// Column n is index n - 1, so the mark for 10 sits at index 9, below the last digit of its label
// and above the end of a bar of 10.
std::string chart_scale() {
  std::string scale(scale_length, '-');
  for (int mark : {10, 40, 50}) scale[static_cast<std::size_t>(mark) - 1] = '+';
  for (int mark : cut_offs) scale[static_cast<std::size_t>(mark) - 1] = '|';
  return scale;
}

// A total of 12 gives 12 signs, and 53 gives 50 signs and a '>'. Zero and negative totals leave
// first, since a negative one cast to an unsigned size would look huge.
std::string chart_bar(std::int32_t total) {
  if (total <= 0) return std::string();
  if (static_cast<std::size_t>(total) <= scale_length) return std::string(total, '#');
  return std::string(scale_length, '#') + '>';  // beyond the scale
}

// A CSV cell (RFC 4180). A text that a spreadsheet would take for a formula
// gets a leading single quote.
void append_csv_text(std::string* out, std::string_view text) {
  // An empty text has no front to read; the zero stands in for it and matches none of the formula
  // signs.
  const char first = text.empty() ? '\0' : text.front();
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r';
  bool quoted = false;
  for (char c : text) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
  // The opening quote goes before the apostrophe, so that the apostrophe is part of the cell: =a,b
  // becomes "'=a,b".
  if (quoted) out->push_back('"');
  if (formula) out->push_back('\'');
  for (char c : text) {
    // A quote inside a cell is doubled: a"b is written as "a""b".
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  if (quoted) out->push_back('"');
}

constexpr std::string_view csv_line_end = "\r\n";
// The column order must match the order in which add_csv appends its cells.
constexpr std::string_view csv_header =
    "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band";

// Turns records into text in the form the options choose. CSV takes precedence over the history,
// while the choice of one client holds for both. It keeps references to the options and the
// stream, so both must outlive it.
class report_writer {
 public:
  report_writer(const report_options& options, std::ostream& out) : options_(options), out_(out) {}

  // A history gets no heading here: add_history writes it with the first matching record, so that
  // a client without records gets the message in end instead.
  void begin() {
    if (options_.csv) {
      text_.append(csv_header).append(csv_line_end);
    } else if (!options_.one_client) {
      append_row<7>(&text_, table_columns,
                    {"record", "date", "first name", "last name", "total", "band", "change"});
    }
  }

  void add(const stored_record& record) {
    const assessment& fields = record.fields;
    if (options_.one_client && !(same_name(fields.first_name, options_.first_name) &&
                                 same_name(fields.last_name, options_.last_name))) {
      return;
    }
    if (options_.csv) {
      add_csv(record);
    } else if (options_.one_client) {
      add_history(record);
    } else {
      add_table(record);
    }
    // Checked after a whole record, so the buffer may pass 65536 bytes by the length of one
    // record's text.
    if (text_.size() >= flush_size) flush();
  }

  void end() {
    if (options_.one_client && !options_.csv) {
      // Only add_history raises shown_, so zero here means that no record matched the names.
      if (shown_ == 0) {
        text_.append("No records for ").append(printable(options_.first_name)).append(" ");
        text_.append(printable(options_.last_name)).append(" in ");
        text_.append(printable(options_.file)).append(".\n");
      } else {
        text_.append("\nfirst total ");
        append_number(&text_, first_total_);
        text_.append(", latest total ");
        append_number(&text_, latest_total_);
        // Widened to 64 bits before subtracting, so that two extreme totals cannot overflow. A
        // first total of 31 and a latest of 24 give "-7".
        text_.append(", change ").append(signed_change(std::int64_t{latest_total_} - first_total_));
        text_.append("\n");
      }
    }
    // Sends what is left below flush_size; without it a short report would never reach the stream.
    flush();
  }

 private:
  static constexpr std::size_t flush_size = 1 << 16;

  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

  void add_csv(const stored_record& record) {
    const assessment& fields = record.fields;
    append_number(&text_, static_cast<std::int64_t>(record.number));
    // The date is text from the file like the names, so it goes through the same quoting. Numbers
    // and band names hold nothing that needs it.
    for (const std::string* detail : {&fields.first_name, &fields.last_name, &fields.todays_date}) {
      text_.push_back(',');
      append_csv_text(&text_, *detail);
    }
    for (std::int32_t answer : fields.answers) {
      text_.push_back(',');
      append_number(&text_, answer);
    }
    text_.push_back(',');
    append_number(&text_, fields.total);
    text_.push_back(',');
    text_.append(band_name(record.band)).append(csv_line_end);
  }

  void add_table(const stored_record& record) {
    const assessment& fields = record.fields;
    // Stays empty for a client's first record, which has nothing to compare with.
    std::string change;
    // One entry a client: the table's memory grows with clients, not records.
    const auto [previous, first] = previous_totals_.try_emplace(client_key(fields), fields.total);
    // try_emplace leaves an existing entry alone, so it still holds the client's previous total,
    // which is replaced after use. Totals of 30, 24 and 26 show an empty change, "-6" and "+2".
    if (!first) {
      change = signed_change(std::int64_t{fields.total} - previous->second);
      previous->second = fields.total;
    }
    // The cells are views of temporary strings that live until this call ends. Building the array
    // in a variable first would leave the views dangling.
    append_row<7>(&text_, table_columns,
                  {std::to_string(record.number), printable(fields.todays_date),
                   printable(fields.first_name), printable(fields.last_name),
                   std::to_string(fields.total), band_name(record.band), change});
  }

  void add_history(const stored_record& record) {
    const assessment& fields = record.fields;
    // The heading takes the names as this record spells them, which may differ in letter case from
    // the options.
    if (shown_ == 0) {
      text_.append("History of ").append(printable(fields.first_name)).append(" ");
      text_.append(printable(fields.last_name)).append(" in ");
      text_.append(printable(options_.file)).append("\n\n");
      append_row<5>(&text_, history_columns,
                    {"record", "date", "total", "band", chart_scale_labels()});
      append_row<5>(&text_, history_columns, {"", "", "", "", chart_scale()});
      first_total_ = fields.total;
    }
    append_row<5>(&text_, history_columns,
                  {std::to_string(record.number), printable(fields.todays_date),
                   std::to_string(fields.total), band_name(record.band), chart_bar(fields.total)});
    // Overwritten by each record shown, so it ends as the last one's total; with a single record
    // it equals first_total_ and the change is "0".
    latest_total_ = fields.total;
    ++shown_;
  }

  const report_options& options_;
  std::ostream& out_;
  std::string text_;
  std::unordered_map<std::string, std::int32_t> previous_totals_;
  std::uint64_t shown_ = 0;
  std::int32_t first_total_ = 0;
  std::int32_t latest_total_ = 0;
};

}  // namespace

bool run_report(const report_options& options, std::ostream& out,
                const std::function<void(const std::string&)>& warn) {
  // Cleared so that a failed open does not report the reason of some earlier call.
  errno = 0;
  // Closes the file on every return. It is declared before the reader, which uses the bare
  // pointer, and so is destroyed after it.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(options.file.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    warn("cannot read " + options.file + ": " + system_reason(errno));
    return false;
  }

  report_writer writer(options, out);
  record_reader reader(file.get());
  stored_record record;
  std::string err;
  bool complete = true;
  bool begun = false;
  for (;;) {
    const read_result result = reader.next(&record, &err);
    // Nothing is shown of a file that cannot be read at all.
    if (!begun && result != read_result::failed) {
      // Also runs when the first result is the end, so an empty file still gets its header or its
      // "No records" message.
      writer.begin();
      begun = true;
    }
    if (result == read_result::end) break;
    if (result == read_result::failed) {
      warn("cannot read " + options.file + ": " + err);
      complete = false;
      // A failure partway leaves the loop but not the function: the records already read are still
      // written out by end below.
      break;
    }
    if (result == read_result::damaged) {
      warn(options.file + ": record " + std::to_string(record.number) + " at byte " +
           std::to_string(record.offset) + " is damaged; skipped");
      complete = false;
      // One damaged record does not stop the report; the next call goes on to what follows it, and
      // the result is false.
      continue;
    }
    const std::string problem = record_problem(record);
    if (!problem.empty()) {
      warn(options.file + ": record " + std::to_string(record.number) + " at byte " +
           std::to_string(record.offset) + ": " + problem);
      complete = false;
    }
    // A record with a problem is still shown; the warning and the false result tell of it.
    writer.add(record);
  }
  if (begun) writer.end();
  return complete;
}
