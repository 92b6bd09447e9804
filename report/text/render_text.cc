// The report as text for an 80-column terminal: aligned columns, and a bar
// chart of a client's totals.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "report/views/renderer.h"
#include "report/views/safe_text.h"
#include "report/views/voided.h"

namespace {

// Appends the report to the output object's string as padded columns, wrapped sentences and a
// chart drawn with characters. A set of columns gives the width and side of the cells, and
// append_row turns one set and its matching cells into one line. The renderer is driven from
// outside: a table comes as start, rows and end, a history or a caseload as one finished
// structure. Row loops offer a flush only after whole lines. Cells are views, so the strings and
// buffers behind them must last until append_row returns.
enum class align { left, right };

// `width` is a minimum in display columns, not bytes. A width of 0 means the cell is never padded,
// which suits a last column of free length.
struct column {
  std::size_t width;
  align side;
};

// One line of aligned cells of printable text, a blank apart, each taking
// the columns `widths` gives it. A cell wider than its column pushes the rest
// of its line to the right rather than being cut.
template <std::size_t count>
void append_row(std::string* out, const std::array<column, count>& columns,
                const std::array<std::string_view, count>& cells,
                const std::array<std::size_t, count>& widths) {
  const std::size_t line_start = out->size();
  // Room for the longest the line can be, blank, written in place.
  std::size_t room = 1;
  for (std::size_t i = 0; i < count; ++i) room += 1 + columns[i].width + cells[i].size();
  out->resize(line_start + room, ' ');
  char* const begin = out->data() + line_start;
  char* at = begin;
  // Unrolled, the columns of a table known here are constants.
#pragma GCC unroll 16
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view cell = cells[i];
    if (at != begin) ++at;
    const std::size_t pad = widths[i] < columns[i].width ? columns[i].width - widths[i] : 0;
    if (columns[i].side == align::right) at += pad;
    at = put_text(at, cell);
    if (columns[i].side == align::left) at += pad;
  }
  while (at != begin && at[-1] == ' ') --at;
  *at++ = '\n';
  out->resize(static_cast<std::size_t>(at - out->data()));
}

// The same, each cell as wide as display_width tells.
template <std::size_t count>
void append_row(std::string* out, const std::array<column, count>& columns,
                const std::array<std::string_view, count>& cells) {
  std::array<std::size_t, count> widths;
  for (std::size_t i = 0; i < count; ++i) widths[i] = display_width(cells[i]);
  append_row(out, columns, cells, widths);
}

// The chart of a client's history: one bar a record, a column for each point
// above the lowest total, so that it fits beside the other columns in 80.
constexpr std::size_t chart_length = highest_total - lowest_total;

// Callers subtract 1 to get an index, so totals at or below the lowest must be kept out before the
// call: the difference would be 0, or negative and wrap to a huge number.
std::size_t chart_column(std::int32_t total) {
  return static_cast<std::size_t>(total - lowest_total);  // from 1, for totals above the lowest
}

// Right-aligns each number so that its last digit stands over its mark in chart_scale. The mark at
// lowest_total + 10 is column 10, index 9, so a two-digit label fills indexes 8 and 9.
std::string chart_scale_labels() {
  std::string labels(chart_length, ' ');
  for (std::int32_t mark = lowest_total + 10; mark <= highest_total; mark += 10) {
    const std::string text = std::to_string(mark);
    labels.replace(chart_column(mark) - text.size(), text.size(), text);
  }
  // Band starts are written after the tens, so they win where the two overlap.
  for (const band_row& row : band_table) {
    // A band that reaches the top has no next band to label. Stopping here relies on the table
    // running from low to high.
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
  // A band that starts on a ten shows '|' instead of '+', because this loop runs second. The test
  // keeps row.highest + 1 within highest_total, so the index stays inside the string.
  for (const band_row& row : band_table) {
    if (row.highest < highest_total) scale[chart_column(row.highest + 1) - 1] = '|';
  }
  return scale;
}

// The bar is as long as the total's distance from the lowest: lowest_total + 3 gives three marks.
// The first test also keeps negative differences away from chart_column.
std::string chart_bar(std::int32_t total) {
  if (total <= lowest_total) return std::string();
  if (total <= highest_total) return std::string(chart_column(total), '#');
  // As long as the bar for highest_total, with its last mark replaced, so it ends where the scale
  // does.
  return std::string(chart_length - 1, '#') + '>';  // beyond the scale
}

// The widths in table_columns add up to 71, and 7 separating blanks make 78, so together they can
// grow by only 2 before a table line passes 80.
constexpr column number_column{6, align::right};
constexpr column date_column{10, align::left};
constexpr column name_column{15, align::left};
constexpr column total_column{5, align::right};
constexpr column band_column{12, align::left};
constexpr column k6_column{2, align::right};
// Also used by the caseload, whose widths make 72 and whose 8 separating blanks bring it to
// exactly 80. Widening this or date_column pushes those lines over.
constexpr column change_column{6, align::right};

// The table: record, date, first name, last name, total, band, k6, change.
constexpr std::array<column, 8> table_columns{number_column, date_column,  name_column,
                                              name_column,   total_column, band_column,
                                              k6_column,     change_column};
// The history: record, date, total, band, k6, change from the previous and
// from the first, and its outcome; then the chart, a bar for each date.
constexpr std::array<column, 8> history_columns{{number_column,
                                                 date_column,
                                                 total_column,
                                                 {8, align::left},
                                                 k6_column,
                                                 change_column,
                                                 {10, align::right},
                                                 {9, align::left}}};
// With several files, the outcome as wide as an unread date's column word, then the file.
constexpr std::array<column, 9> with_file(const std::array<column, 8>& c) {
  // The first seven columns are taken over, so a new width in history_columns carries across; the
  // outcome's width is set here separately.
  return {{c[0], c[1], c[2], c[3], c[4], c[5], c[6], {13, align::left}, {0, align::left}}};
}
constexpr std::array<column, 9> history_source_columns = with_file(history_columns);
constexpr std::array<column, 2> chart_columns{date_column, {0, align::left}};
// Who needs attention: client, latest total, change, days since the latest.
constexpr std::array<column, 4> attention_columns{
    {{20, align::left}, {6, align::right}, change_column, {5, align::right}}};
// Who has ended: client, latest total, latest date, days since.
constexpr std::array<column, 4> ended_columns{
    {{20, align::left}, {6, align::right}, date_column, {5, align::right}}};
// The caseload: client, assessments, first and latest total, latest band,
// change, outcome, latest date, days since.
constexpr std::array<column, 9> caseload_columns{{{20, align::left},
                                                  {3, align::right},
                                                  {5, align::right},
                                                  {6, align::right},
                                                  {8, align::left},
                                                  change_column,
                                                  {9, align::left},
                                                  date_column,
                                                  {5, align::right}}};

// The no-significant-change zone around the first total on the chart's
// scale: "[" and "]" at its last totals, "^" at the first total.
std::string chart_zone(std::int32_t first, const change_rule& rule) {
  std::string zone(chart_length, ' ');
  // One point short of a significant change: if 5 points are significant, the reach is 4 and the
  // zone runs from first - 4 to first + 4. In 64 bits the sums can't overflow before they are
  // clamped.
  const std::int64_t reach = significant_points(rule) - 1;
  // Turns a total into an index, pulled in to the ends of the chart. The lower limit is
  // lowest_total + 1 because lowest_total has column 0, and taking 1 from that would wrap.
  const auto at = [](std::int64_t total) {
    return chart_column(static_cast<std::int32_t>(
               std::clamp<std::int64_t>(total, lowest_total + 1, highest_total))) -
           1;
  };
  for (std::size_t i = at(first - reach); i <= at(first + reach); ++i) zone[i] = '=';
  zone[at(first - reach)] = '[';
  zone[at(first + reach)] = ']';
  // Written last so that it still shows when clamping puts a bracket in the same place, as '[' for
  // a first total of lowest_total + 1.
  zone[at(first)] = '^';
  return zone;
}

class text_renderer : public table_renderer, public history_renderer, public caseload_renderer {
 public:
  // Keeps references to `out` and to its string, so both must outlive the renderer.
  text_renderer(report_output& out, bool hidden) : out_(out), text_(out.text()), hidden_(hidden) {}

  bool no_records_yet(std::string_view folder) override {
    text_.append(no_records_yet_text(printable(folder))).append("\n");
    return true;
  }

  void table_start() override {
    append_row<8>(&text_, table_columns,
                  {"record", "date", hidden_ ? "client id" : "first name",
                   hidden_ ? "" : "last name", "total", "band", "k6", "change"});
  }

  void table_row(const assessment_row& row) override {
    const stored_record& record = *row.record;
    const assessment& fields = record.fields;
    const number_text number(static_cast<std::int64_t>(record.number));
    const number_text total(fields.total);
    const number_text change(row.change_from_previous, true);
    const number_text k6 = row.k6 ? number_text(*row.k6) : number_text();
    // A row for each record: the widths of its texts are told by the look
    // that makes them printable, and a number's is its length.
    std::size_t date_width = 0;
    std::size_t first_width = 0;
    std::size_t last_width = 0;
    const std::array<std::string_view, 8> cells{
        number,
        printable_in(fields.todays_date, &date_room_, &date_width),
        printable_in(fields.first_name, &name_room_, &first_width),
        printable_in(fields.last_name, &printable_room_, &last_width),
        total,
        shown_band(record.band),
        row.k6 ? k6.view() : no_k6,
        row.entered_late ? "late" : change.view()};
    append_row<8>(&text_, table_columns, cells,
                  {number.view().size(), date_width, first_width, last_width, total.view().size(),
                   display_width(cells[5]), display_width(cells[6]), display_width(cells[7])});
    any_late_ |= row.entered_late;
    out_.flush_when_full();
  }

  void table_end() override {
    if (any_late_) {
      append_wrapped(
          "late: dated before the same client's record above it, so entered late; the "
          "history lists it by date, and its change is left out here.");
    }
  }

  void history(const client_history& history) override {
    const std::string names = printable(full_name(history.first_name, history.last_name));
    if (history.rows.empty()) {
      text_.append("No records for ").append(names).append(" in ");
      text_.append(printable(history.file)).append(outside_period_text(history)).append(".\n");
      text_.append(voided_text(history, hidden_));
      return;
    }
    text_.append("History of ").append(names).append(" in ");
    text_.append(printable(history.file)).append("\n");
    append_wrapped(
        history_count_text(history, [](std::string_view date) { return printable(date); }));
    if (history.order_differs)
      text_.append("Listed by date; the file holds them in another order.\n");
    if (const std::string note = episodes_note(history); !note.empty()) append_wrapped(note);
    text_.append("\n");
    if (history.several_sources) {
      append_row<9>(
          &text_, history_source_columns,
          {"record", "date", "total", "band", "k6", "change", "from first", "outcome", "file"});
    } else {
      append_row<8>(&text_, history_columns,
                    {"record", "date", "total", "band", "k6", "change", "from first", "outcome"});
    }
    std::uint32_t episode = 0;
    for (const assessment_row& row : history.rows) {
      const stored_record& record = *row.record;
      const assessment& fields = record.fields;
      if (history.episodes.size() > 1 && row.episode && *row.episode != episode) {
        episode = *row.episode;
        text_.append(episode_name(history, episode)).append("\n");
      }
      // Held here: the row takes views of them.
      const std::array<std::string, 9> cells{
          std::to_string(record.number),
          printable(fields.todays_date),
          std::to_string(fields.total),
          std::string(shown_band(record.band)),
          k6_text(row.k6),
          std::string(number_text(row.change_from_previous, true)),
          std::string(number_text(row.change_from_first, true)),
          std::string(row.date_unread        ? unread_date.column
                      : row.class_from_first ? words_of(*row.class_from_first).column
                                             : ""),
          printable(row.source)};
      if (history.several_sources) {
        append_row<9>(&text_, history_source_columns,
                      {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6],
                       cells[7], cells[8]});
      } else {
        append_row<8>(
            &text_, history_columns,
            {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]});
      }
      out_.flush_when_full();
    }
    append_chart(history);
    append_history_summary(history);
    text_.append(voided_text(history, hidden_));
  }

  void caseload(const ::caseload& caseload) override {
    append_wrapped(attention_heading(caseload));
    append_wrapped(attention_rule_text(caseload));
    if (const std::string notes = attention_notes(caseload); !notes.empty()) append_wrapped(notes);
    if (!caseload.call.empty()) {
      text_.append("\n");
      append_row<4>(&text_, attention_columns,
                    {hidden_ ? "client id" : "client", "latest", "change", "days"});
      for (const std::size_t i : caseload.call) {
        const client_row& client = caseload.rows[i];
        append_row<4>(&text_, attention_columns,
                      {client_name(client), number_text(client.latest_total),
                       change_text(client.change), number_text(client.days_since_latest)});
        reasons_room_.clear();
        append_attention_text(&reasons_room_, client);
        append_wrapped(reasons_room_, "  ");
        out_.flush_when_full();
      }
    }
    append_gone(caseload, caseload.lost, lost_rule_text(caseload));
    append_gone(caseload, caseload.closure, closure_rule_text(caseload));
    append_ended(caseload);
    text_.append("\nEvery client, ").append(sort_text(caseload.sort)).append("\n");
    if (const std::string note = current_episode_note(caseload); !note.empty()) {
      append_wrapped(note);
    }
    text_.append("\n");
    append_row<9>(&text_, caseload_columns,
                  {hidden_ ? "client id" : "client", "n", "first", "latest", "band", "change",
                   "outcome", "last seen", "days"});
    for (const client_row& client : caseload.rows) {
      append_row<9>(
          &text_, caseload_columns,
          {client_name(client), number_text(client.count), number_text(client.first_total),
           number_text(client.latest_total), shown_band(client.latest_band),
           change_text(client.change), client.outcome ? words_of(*client.outcome).column : "",
           printable_in(client.latest_date, &date_room_), number_text(client.days_since_latest)});
      out_.flush_when_full();
    }
    append_outcomes(caseload);
  }

 private:
  // Made in memory kept from one row to the next.
  std::string_view client_name(const client_row& client) {
    // The label is appended, so the previous client's has to go first.
    name_room_.clear();
    append_client_label(&name_room_, client);
    // Good only until the next call, which reuses both buffers. The latest date in the same row
    // therefore goes into date_room_.
    return printable_in(name_room_, &printable_room_);
  }

  // A change, or the mark of none.
  static std::string_view change_text(const std::optional<std::int64_t>& change,
                                      number_text* room) {
    if (!change) return no_change_shown;
    *room = number_text(*change, true);
    return room->view();
  }
  std::string_view change_text(const std::optional<std::int64_t>& change) {
    return change_text(change, &change_room_);
  }

  // A list of clients who have gone while distressed, one line each.
  void append_gone(const ::caseload& caseload, const std::vector<std::size_t>& list,
                   const std::string& heading) {
    if (list.empty()) return;
    text_.append("\n");
    append_wrapped(heading);
    text_.append("\n");
    append_row<4>(&text_, ended_columns,
                  {hidden_ ? "client id" : "client", "latest", "last seen", "days"});
    for (const std::size_t i : list) {
      const client_row& client = caseload.rows[i];
      append_row<4>(
          &text_, ended_columns,
          {client_name(client), number_text(client.latest_total),
           printable_in(client.latest_date, &date_room_), number_text(client.days_since_latest)});
      out_.flush_when_full();
    }
  }

  // The clients who stopped coming while well: listed, not flagged.
  void append_ended(const ::caseload& caseload) {
    if (caseload.ended == 0) return;
    text_.append("\n");
    append_wrapped(ended_rule_text(caseload));
    text_.append("\n");
    append_row<4>(&text_, ended_columns,
                  {hidden_ ? "client id" : "client", "latest", "last seen", "days"});
    // Walks the full list and skips the others, so ended clients keep the order of that list.
    for (const client_row& client : caseload.rows) {
      if (!client.ended) continue;
      append_row<4>(
          &text_, ended_columns,
          {client_name(client), number_text(client.latest_total),
           printable_in(client.latest_date, &date_room_), number_text(client.days_since_latest)});
      out_.flush_when_full();
    }
  }

  // The bars of the totals, one a line under its date, on the scale of the
  // bands, with the zone of no significant change around the first total.
  void append_chart(const client_history& history) {
    // The total the zone is drawn around; `history.first` is a position in the rows, so there must
    // be at least one.
    const std::int32_t first = history.rows[history.first].record->fields.total;
    text_.append("\n");
    append_row<2>(&text_, chart_columns, {"", chart_scale_labels()});
    append_row<2>(&text_, chart_columns, {"", chart_scale()});
    std::uint32_t episode = 1;
    for (const assessment_row& row : history.rows) {
      // A blank line where an episode of care begins.
      if (row.episode && *row.episode != episode) {
        episode = *row.episode;
        text_.append("\n");
      }
      // The strings made here are temporaries that last to the end of the statement, long enough
      // for the views append_row takes.
      append_row<2>(
          &text_, chart_columns,
          {printable(row.record->fields.todays_date), chart_bar(row.record->fields.total)});
      out_.flush_when_full();
    }
    append_row<2>(&text_, chart_columns, {"", chart_zone(first, history.rule)});
    text_.append(history.episodes.size() > 1 ? "^ the first total of the current episode, [ ] "
                                             : "^ the first total, [ ] ");
    text_.append(words_of(change_class::no_change).sentence).append("\n");
  }

  void append_history_summary(const client_history& history) {
    text_.append("\n");
    const std::size_t episodes = history.episodes.size();
    for (std::size_t i = 0; i < episodes; ++i) {
      std::string line = episode_outcome(history, history.episodes[i]);
      if (episodes > 1) {
        // A single episode gets no name in front of its outcome; among several, the last is the
        // current one.
        line.insert(0, episode_name(history, static_cast<std::uint32_t>(i + 1)) +
                           (i + 1 == episodes ? ", the current one: " : ": "));
      }
      append_wrapped(line);
    }
    append_wrapped(change_rule_text(history.rule));
    if (const std::string note = dates_note(history); !note.empty()) append_wrapped(note);
  }

  static std::string episode_name(const client_history& history, std::uint32_t episode) {
    return episode_sentence(episode, history.episodes.size());
  }

  // The service's outcomes: of the clients with two assessments or more, how
  // many improved, did not change, deteriorated.
  void append_outcomes(const ::caseload& caseload) {
    const service_summary& sum = caseload.summary;
    text_.append("\n");
    append_wrapped("Outcomes: " + outcomes_text(caseload) + (sum.followed == 0 ? "." : ""));
    const std::string unjudged = unjudged_text(caseload);
    if (sum.followed > 0) {
      const std::vector<std::uint64_t> shares = outcome_shares(sum);
      for (const change_class_words& words : change_class_table) {
        const std::size_t i = class_index(words.kind);
        std::string line = "  " + std::string(words.column);
        line.resize(std::max<std::size_t>(line.size(), 15), ' ');
        std::string number = std::to_string(sum.by_class[i]);
        number.insert(0, number.size() < 5 ? 5 - number.size() : 0, ' ');
        std::string share = std::to_string(shares[i]);
        share.insert(0, share.size() < 4 ? 4 - share.size() : 0, ' ');
        text_.append(line).append(number).append(share).append("%\n");
      }
    }
    if (!unjudged.empty()) append_wrapped(unjudged);
    append_wrapped(change_rule_text(caseload.rule));
  }

  // A sentence in lines of at most 78 columns, broken at blanks, each line
  // after `indent`.
  void append_wrapped(std::string_view sentence, std::string_view indent = {}) {
    const std::size_t room = 78 - indent.size();
    while (display_width(sentence) > room) {
      std::size_t cut = sentence.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) break;
      text_.append(indent).append(sentence.substr(0, cut)).append("\n");
      sentence.remove_prefix(cut + 1);
    }
    text_.append(indent).append(sentence).append("\n");
  }

  report_output& out_;
  std::string& text_;
  const bool hidden_;
  bool any_late_ = false;
  std::string name_room_, printable_room_, date_room_;
  number_text change_room_;
  std::string reasons_room_;
};

}  // namespace

// `hidden` picks the headings here and is passed on to voided_text; the cells of the rows do not
// consult it.
std::unique_ptr<renderer> make_text_renderer(report_output& out, bool hidden) {
  return std::make_unique<text_renderer>(out, hidden);
}
