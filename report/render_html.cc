// The report as one self-contained HTML page, to open offline and print: a
// client's history with a chart of the totals and the answers to each
// question, or the caseload.
#include <algorithm>
#include <cstdio>
#include <deque>

#include "questionnaire/item_catalogue.h"
#include "report/renderer.h"
#include "report/safe_text.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Printed on A4 or Letter, portrait: the narrower of the two, less the margins,
// is the width of everything on the page. Long names break anywhere rather
// than push a column off the page; a heading stays with what follows it.
constexpr std::string_view style = R"(<style>
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #111; margin: 24px auto;
  max-width: 180mm; font-size: 11pt; line-height: 1.35; padding: 0 8px; }
h1 { font-size: 16pt; margin: 0 0 2px; }
h2 { font-size: 12pt; margin: 18px 0 6px; break-after: avoid; }
h1, h2, p, td, th { overflow-wrap: anywhere; }
p.meta { margin: 0 0 10px; color: #444; }
svg.chart { width: 100%; height: auto; display: block; break-inside: avoid; }
svg.chart text { font-size: 11px; fill: #222; }
svg.chart .zone-label { font-size: 11px; fill: #333; }
svg.chart .axis { stroke: #444; stroke-width: 1; }
svg.chart .tick { stroke: #444; stroke-width: 1; }
svg.chart .line { fill: none; stroke: #123f7a; stroke-width: 2; }
svg.chart .point { fill: #123f7a; }
table { border-collapse: collapse; width: 100%; font-size: 10pt; break-inside: auto; }
th, td { border: 1px solid #bbb; padding: 2px 5px; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; }
table.items { table-layout: fixed; font-size: 9pt; margin-bottom: 8px; }
table.items th:first-child { width: 40%; }
table.items th[scope=row] { font-weight: normal; }
table.items th.number { font-size: 8pt; }
table.items td.number, table.items th.number { text-align: center; }
table.caseload { table-layout: fixed; }
table.caseload col.name { width: 17%; }
table.caseload col.count { width: 10%; }
table.caseload col.date { width: 11%; }
table.caseload col.total { width: 8%; }
table.caseload col.band { width: 9%; }
table.caseload col.change { width: 9%; }
tr { break-inside: avoid; }
td.serious { font-weight: bold; }
.note { font-size: 9pt; color: #333; }
@page { size: portrait; margin: 14mm 12mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; padding: 0; }
  table { font-size: 8.5pt; }
  table.items { font-size: 8pt; }
  table.items th.number { font-size: 7pt; }
}
</style>
)";

// The shade of each band's zone on the chart, in band order: each darker than
// the one before by at least 12 grey levels, so that the zones differ when
// printed in black and white.
constexpr std::string_view zone_colours[] = {"#e8f5e9", "#f7e08a", "#f6c48a", "#eea3a3"};

// Text in a CSS string: every character but a letter, a digit or a blank as
// an escape, so that no name can end the string or the style around it.
std::string css_string(std::string_view text) {
  const std::string shown = printable(text);
  std::string css = "\"";
  for (std::size_t at = 0; at < shown.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(shown, at, &code_point);
    at += length == 0 ? 1 : length;
    const bool plain = (code_point >= 'a' && code_point <= 'z') ||
                       (code_point >= 'A' && code_point <= 'Z') ||
                       (code_point >= '0' && code_point <= '9') || code_point == ' ';
    if (plain) {
      css.push_back(static_cast<char>(code_point));
    } else {
      // A blank after an escape ends it and is not shown: one goes after every
      // escape, so that a blank of the text that follows is kept.
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\%06X ", static_cast<unsigned>(code_point));
      css += escape;
    }
  }
  return css + "\"";
}

// The head of a page: its title, and on every printed page the title at the
// top and "page N of M" at the foot.
std::string page_start(std::string_view title) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page.append("<title>").append(html_escaped(title)).append("</title>\n").append(style);
  page += "<style>\n@page {\n  @top-left { content: " + css_string(title) +
          "; font-size: 8pt; color: #444; }\n"
          "  @bottom-right { content: \"page \" counter(page) \" of \" counter(pages); "
          "font-size: 8pt; color: #444; }\n}\n</style>\n";
  page.append("</head>\n<body>\n");
  return page;
}

constexpr std::string_view page_end = "</body>\n</html>\n";

// Stored text as it is shown on a page, isolated so that a name written right
// to left cannot reorder the text around it.
std::string isolated(std::string_view text) { return "<bdi>" + html_escaped(text) + "</bdi>"; }

std::string band_range(const band_row& row, std::int32_t lowest) {
  if (lowest <= lowest_total) return "under " + std::to_string(row.highest + 1);
  return std::to_string(lowest) + "\u2013" + std::to_string(std::min(row.highest, highest_total));
}

std::string format_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A label's box on the chart, to keep labels from covering one another.
struct label_box {
  double left, right, top, bottom;
  bool overlaps(const label_box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// The width of a label of `characters` characters at the chart's font size.
double label_width(std::size_t characters) { return 7.0 * static_cast<double>(characters); }

// Labels placed so far, kept only while one further right could still meet them.
class placed_labels {
 public:
  bool fits(const label_box& box) {
    while (!boxes_.empty() && boxes_.front().right + widest_ < box.left) boxes_.pop_front();
    return std::none_of(boxes_.begin(), boxes_.end(),
                        [&box](const label_box& other) { return box.overlaps(other); });
  }
  void add(const label_box& box) {
    boxes_.push_back(box);
    widest_ = std::max(widest_, box.right - box.left);
  }

 private:
  std::deque<label_box> boxes_;
  double widest_ = 0;
};

std::string text_element(double x, double y, std::string_view anchor, std::string_view css_class,
                         std::string_view text) {
  std::string element = "<text";
  if (!css_class.empty()) element.append(" class=\"").append(css_class).append("\"");
  element += " x=\"" + format_number(x) + "\" y=\"" + format_number(y) + "\"";
  if (!anchor.empty()) element.append(" text-anchor=\"").append(anchor).append("\"");
  return element.append(">").append(text).append("</text>\n");
}

// The totals on the scale of the questionnaire, over the zones of the bands.
// When every date reads as a day, the horizontal axis is time, marked in
// months or years; otherwise the assessments stand evenly apart, in file
// order, under their dates. Labels that would cover one another are left out:
// every total and date is in the table below the chart, and in each point's
// tooltip.
// Where a history's chart puts its totals and its assessments.
class chart_frame {
 public:
  static constexpr double width = 720, height = 330;
  static constexpr double left = 44, right = 590, top = 14, bottom = 280;
  static constexpr double inner_left = left + 24, inner_right = right - 24;

  explicit chart_frame(const client_history& history)
      : rows_(history.rows),
        timeline_(history.by_date && rows_.size() > 1 &&
                  rows_.back().day->serial() > rows_.front().day->serial()),
        first_day_(timeline_ ? rows_.front().day->serial() : 0),
        span_(timeline_ ? rows_.back().day->serial() - first_day_ : 0) {}

  const std::vector<assessment_row>& rows() const { return rows_; }
  // The assessments stand on a time line: every date is a day, and there are two days at least.
  bool timeline() const { return timeline_; }

  static double y(double total) {
    const double clamped = std::clamp(total, double{lowest_total}, double{highest_total});
    return bottom - (clamped - lowest_total) / (highest_total - lowest_total) * (bottom - top);
  }
  double x_of_day(long serial) const {
    return inner_left + (inner_right - inner_left) * static_cast<double>(serial - first_day_) /
                            static_cast<double>(span_);
  }
  // On the time line, or evenly spaced in file order.
  double x(std::size_t i) const {
    if (timeline_) return x_of_day(rows_[i].day->serial());
    if (rows_.size() < 2) return (left + right) / 2;
    return inner_left + (inner_right - inner_left) * static_cast<double>(i) /
                            static_cast<double>(rows_.size() - 1);
  }

 private:
  const std::vector<assessment_row>& rows_;
  const bool timeline_;
  const long first_day_;
  const long span_;
};

// The bands as shaded zones with their names. Zones run from half a point
// below a band's lowest total to half a point above its highest, so that
// every whole total lies inside one zone.
void append_zones(std::string* svg) {
  using frame = chart_frame;
  std::int32_t lowest = lowest_total;
  std::size_t zone = 0;
  for (const band_row& row : band_table) {
    if (lowest > highest_total) break;
    const double from = lowest <= lowest_total ? lowest_total : lowest - 0.5;
    const double to = row.highest >= highest_total ? highest_total : row.highest + 0.5;
    *svg += "<rect class=\"zone zone-" + std::string(row.name) + "\" x=\"" +
            format_number(frame::left) + "\" y=\"" + format_number(frame::y(to)) + "\" width=\"" +
            format_number(frame::right - frame::left) + "\" height=\"" +
            format_number(frame::y(from) - frame::y(to)) + "\" fill=\"" +
            std::string(zone_colours[zone % std::size(zone_colours)]) + "\"/>\n";
    *svg +=
        text_element(frame::right + 8, (frame::y(from) + frame::y(to)) / 2 + 4, "", "zone-label",
                     std::string(row.name) + " (" + band_range(row, lowest) + ")");
    lowest = row.highest + 1;
    ++zone;
  }
}

// The totals' scale at the left, and the two axes.
void append_axes(std::string* svg) {
  using frame = chart_frame;
  for (std::int32_t mark = lowest_total; mark <= highest_total; mark += 5) {
    *svg += text_element(frame::left - 6, frame::y(mark) + 4, "end", "", std::to_string(mark));
  }
  *svg += "<line class=\"axis\" x1=\"" + format_number(frame::left) + "\" y1=\"" +
          format_number(frame::top) + "\" x2=\"" + format_number(frame::left) + "\" y2=\"" +
          format_number(frame::bottom) + "\"/>\n";
  *svg += "<line class=\"axis\" x1=\"" + format_number(frame::left) + "\" y1=\"" +
          format_number(frame::bottom) + "\" x2=\"" + format_number(frame::right) + "\" y2=\"" +
          format_number(frame::bottom) + "\"/>\n";
}

// Labels under the time axis, each left out where it would cover another.
class axis_labels {
 public:
  explicit axis_labels(std::string* svg) : svg_(svg) {}

  // `text`: printable text, escaped here for the page.
  void add(double at, const std::string& text, std::string_view css_class) {
    using frame = chart_frame;
    const double half = label_width(cell_width(text)) / 2;
    // Within the width of the chart, clear of the scale's numbers at its left.
    at = std::clamp(at, frame::left + half + 2, frame::right - half);
    const label_box box{at - half - 3, at + half + 3, label_y - 12, label_y + 4};
    if (!placed_.fits(box)) return;
    placed_.add(box);
    *svg_ += text_element(at, label_y, "middle", css_class, html_escaped(text));
  }

 private:
  static constexpr double label_y = chart_frame::bottom + 16;
  std::string* svg_;
  placed_labels placed_;
};

// Marks at the start of months, as far apart as the span asks, so that about
// eight at most fit under the chart.
void append_month_marks(std::string* svg, const chart_frame& frame, axis_labels* labels) {
  const calendar_day from = *frame.rows().front().day;
  const calendar_day to = *frame.rows().back().day;
  const int months = (to.year - from.year) * 12 + (to.month - from.month) + 1;
  int step = 1;
  for (int candidate : {1, 2, 3, 6, 12, 24, 60, 120}) {
    step = candidate;
    if (months / candidate <= 8) break;
  }
  // The first mark: the first month boundary after the first day that the step lands on.
  int index = from.year * 12 + (from.month - 1) + 1;
  if (step >= 12) index = (index + 11) / 12 * 12;
  index = (index + step - 1) / step * step;
  for (;; index += step) {
    const int year = index / 12;
    const int month = index % 12 + 1;
    const calendar_day mark{year, month, 1};
    if (mark.serial() > to.serial()) break;
    const double at = frame.x_of_day(mark.serial());
    *svg += "<line class=\"tick\" x1=\"" + format_number(at) + "\" y1=\"" +
            format_number(chart_frame::bottom) + "\" x2=\"" + format_number(at) + "\" y2=\"" +
            format_number(chart_frame::bottom + 4) + "\"/>\n";
    labels->add(at,
                step >= 12 ? std::to_string(year)
                           : std::string(month_names[month - 1]) + " " + std::to_string(year),
                "tick-label");
  }
}

// The line through the totals, then a point for each with its total above
// it, else below it, else left out.
void append_line_and_points(std::string* svg, const chart_frame& frame) {
  const std::vector<assessment_row>& rows = frame.rows();
  if (rows.size() > 1) {
    *svg += "<polyline class=\"line\" points=\"";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) *svg += ' ';
      *svg += format_number(frame.x(i)) + "," +
              format_number(chart_frame::y(rows[i].record->fields.total));
    }
    *svg += "\"/>\n";
  }
  placed_labels totals;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const assessment& fields = rows[i].record->fields;
    const std::string date = html_escaped(fields.todays_date);
    const std::string total = std::to_string(fields.total);
    const double px = frame.x(i);
    const double py = chart_frame::y(fields.total);
    *svg += "<circle class=\"point\" cx=\"" + format_number(px) + "\" cy=\"" + format_number(py) +
            "\" r=\"4.5\"><title>" + date + ": " + total + "</title></circle>\n";
    const double half = label_width(total.size()) / 2;
    for (const double label_y : {py - 9, py + 17}) {
      const label_box box{px - half - 2, px + half + 2, label_y - 12, label_y + 3};
      if (box.bottom > chart_frame::bottom - 1 || box.top < 0 || !totals.fits(box)) continue;
      totals.add(box);
      *svg += text_element(px, label_y, "middle", "point-total", total);
      break;
    }
  }
}

// The chart of a history's totals: the bands as zones, the scale and axes,
// the months (or each assessment's date) under the axis, and the totals.
std::string chart(const client_history& history) {
  const chart_frame frame(history);
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + format_number(chart_frame::width) +
                    " " + format_number(chart_frame::height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
                    "aria-label=\"Totals by assessment" +
                    std::string(frame.timeline() ? ", over time" : "") + "\">\n";
  append_zones(&svg);
  append_axes(&svg);
  axis_labels labels(&svg);
  if (frame.timeline()) {
    append_month_marks(&svg, frame, &labels);
  } else {
    for (std::size_t i = 0; i < history.rows.size(); ++i) {
      labels.add(frame.x(i), printable(history.rows[i].record->fields.todays_date), "point-date");
    }
  }
  append_line_and_points(&svg, frame);
  svg += "</svg>\n";
  return svg;
}

std::string cell(std::string_view html, bool number = false) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + std::string(html) + "</td>";
}

// A K6 that marks serious psychological distress stands out.
std::string k6_cell(std::optional<int> k6) {
  if (k6 && *k6 >= k6_serious_distress) {
    return "<td class=\"number serious\">" + k6_text(k6) + "</td>";
  }
  return cell(k6_text(k6), true);
}

std::string change_cell(const std::optional<std::int64_t>& change) {
  return cell(change ? signed_change(*change) : std::string(), true);
}

// A date that may break after its separators in a narrow column.
std::string breakable_date(std::string_view date) {
  std::string text;
  for (char c : html_escaped(date)) {
    text.push_back(c);
    if (c == '/' || c == '-' || c == '.') text += "<wbr>";
  }
  return "<bdi>" + text + "</bdi>";
}

// The question as the record states it, on one line, without its number.
std::string item_wording(const question_item& item) {
  std::string_view text = item.record_question;
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return html_escaped(text);
}

// The answers table in blocks of this many assessments, one below the other,
// so that a long history never runs past the edge of the page.
constexpr std::size_t answers_per_block = 8;
// Of a full block's width, in percent: the question, and each assessment.
constexpr double question_share = 40;
constexpr double answer_share = (100 - question_share) / answers_per_block;

constexpr std::string_view about_totals =
    R"(The K10 total is the sum of ten answers from 1 (none of the time) to 5 (all of
the time), so 10 to 50. The bands follow the cut-offs used in Australian primary care: under 20
likely to be well, 20&ndash;24 a likely mild disorder, 25&ndash;29 moderate, 30&ndash;50 severe
(Andrews G, Slade T. Interpreting scores on the Kessler Psychological Distress Scale (K10).
Aust N Z J Public Health 2001;25:494&ndash;497). The band shown is the one recorded at the
assessment; a total over 50 cannot come from ten answers and marks an entry to check.
)";

constexpr std::string_view about_k6 =
    R"(The K6 is the six-item short form inside the K10 (items 2, 4, 5, 8, 9 and 10), each
answer counted from 0 to 4, so 0 to 24; 13 or more (in bold) marks serious psychological distress
(Kessler RC et al. Screening for serious mental illness in the general population. Arch Gen
Psychiatry 2003;60:184&ndash;189). A dash stands for a K6 that an older record cannot give.
)";

constexpr std::string_view about_questionnaire =
    R"(The questionnaire: Kessler RC et al. Short screening scales to monitor population prevalences
and trends in non-specific psychological distress. Psychol Med 2002;32:959&ndash;976.)";

// What the scores mean, as far as the page shows them.
std::string notes(bool with_k6) {
  std::string text = "<footer>\n<h2>About the scores</h2>\n<p class=\"note\">";
  text.append(about_totals);
  if (with_k6) text.append(about_k6);
  return text.append(about_questionnaire).append("</p>\n</footer>\n");
}

class html_renderer : public history_renderer, public caseload_renderer {
 public:
  html_renderer(report_output& out, std::string made) : out_(out), made_(std::move(made)) {}

  void history(const client_history& history) override {
    const std::vector<assessment_row>& rows = history.rows;
    const std::string names =
        std::string(history.first_name) + " " + std::string(history.last_name);
    std::string& page = out_.text();
    page += page_start("K10 history of " + names);
    page += "<header>\n<h1>K10 history of <span class=\"client-name\">" + isolated(names) +
            "</span></h1>\n";
    page +=
        "<p class=\"meta\">From <span class=\"file-name\">" + isolated(history.file) + "</span>";
    if (rows.empty()) {
      page += ": no records for this client. " + made_sentence() + "</p>\n</header>\n";
      page += "<main></main>\n" + notes(true);
      page.append(page_end);
      return;
    }
    page += ", " + std::to_string(rows.size()) +
            (rows.size() == 1 ? " assessment" : " assessments") + ", " +
            isolated(rows.front().record->fields.todays_date) + " to " +
            isolated(rows.back().record->fields.todays_date) + ".";
    if (history.order_differs) page += " Listed by date; the file holds them in another order.";
    page += " " + made_sentence() + "</p>\n</header>\n<main>\n";
    page += "<section class=\"chart-section\" aria-label=\"Chart of the totals\">\n" +
            chart(history) + "</section>\n";

    page +=
        "<h2>Assessments</h2>\n<table class=\"assessments\">\n<thead><tr><th class=\"number\">"
        "Record</th><th>Date</th><th class=\"number\">Total</th><th>Band</th><th "
        "class=\"number\">K6</th><th class=\"number\">Change from previous</th><th "
        "class=\"number\">Change from first</th></tr></thead>\n<tbody>\n";
    for (const assessment_row& row : rows) {
      const stored_record& record = *row.record;
      page += "<tr>" + cell(std::to_string(record.number), true) +
              cell(isolated(record.fields.todays_date)) +
              cell(std::to_string(record.fields.total), true) + cell(shown_band(record.band)) +
              k6_cell(row.k6) + change_cell(row.change_from_previous) +
              change_cell(row.change_from_first) + "</tr>\n";
    }
    page += "</tbody>\n</table>\n";

    page += "<h2>Answers to each question</h2>\n";
    const bool blocks = rows.size() > answers_per_block;
    for (std::size_t block = 0; block < rows.size(); block += answers_per_block) {
      const std::size_t end = std::min(rows.size(), block + answers_per_block);
      page += "<table class=\"items\"";
      if (blocks) {
        // Every block's columns as wide as a full block's, the last one too.
        const double columns = static_cast<double>(end - block);
        const double whole = question_share + columns * answer_share;
        page += " style=\"width: " + format_number(whole) + "%\">\n<colgroup><col style=\"width: " +
                format_number(100 * question_share / whole) + "%\"><col span=\"" +
                std::to_string(end - block) +
                "\" style=\"width: " + format_number(100 * answer_share / whole) + "%\"></colgroup";
      }
      page += ">\n<thead><tr><th>Question</th>";
      for (std::size_t i = block; i < end; ++i) {
        page +=
            "<th class=\"number\">" + breakable_date(rows[i].record->fields.todays_date) + "</th>";
      }
      page += "</tr></thead>\n<tbody>\n";
      for (const question_item& item : item_catalogue) {
        page += "<tr><th scope=\"row\">" + item_wording(item) + "</th>";
        for (std::size_t i = block; i < end; ++i) {
          page +=
              cell(std::to_string(
                       rows[i].record->fields.answers[static_cast<std::size_t>(item.number - 1)]),
                   true);
        }
        page += "</tr>\n";
      }
      page += "</tbody>\n</table>\n";
    }
    page += "</main>\n" + notes(true);
    page.append(page_end);
  }

  void caseload(const ::caseload& caseload) override {
    const std::vector<client_row>& clients = caseload.rows;
    std::string& page = out_.text();
    page += page_start("K10 caseload");
    page += "<header>\n<h1>K10 caseload</h1>\n<p class=\"meta\">From <span class=\"file-name\">" +
            isolated(caseload.file) + "</span>, " + std::to_string(clients.size()) +
            (clients.size() == 1 ? " client" : " clients") + ". " + made_sentence() +
            "</p>\n</header>\n<main>\n";
    page +=
        "<table class=\"caseload\">\n<colgroup><col class=\"name\"><col class=\"name\"><col "
        "class=\"count\"><col class=\"date\"><col class=\"total\"><col class=\"date\"><col "
        "class=\"total\"><col class=\"band\"><col class=\"change\"></colgroup>\n"
        "<thead><tr><th>First name</th><th>Last name</th><th "
        "class=\"number\">Assessments</th><th>First date</th><th class=\"number\">First "
        "total</th><th>Latest date</th><th class=\"number\">Latest total</th><th>Latest "
        "band</th><th class=\"number\">Change</th></tr></thead>\n<tbody>\n";
    for (const client_row& client : clients) {
      page += "<tr>" + cell(isolated(client.first_name)) + cell(isolated(client.last_name)) +
              cell(std::to_string(client.count), true) + cell(isolated(client.first_date)) +
              cell(std::to_string(client.first_total), true) + cell(isolated(client.latest_date)) +
              cell(std::to_string(client.latest_total), true) +
              cell(shown_band(client.latest_band)) + cell(signed_change(client.change), true) +
              "</tr>\n";
      out_.flush_when_full();
    }
    page += "</tbody>\n</table>\n</main>\n" + notes(false);
    page.append(page_end);
  }

 private:
  std::string made_sentence() const { return "Made " + made_ + "."; }

  report_output& out_;
  const std::string made_;
};

}  // namespace

std::unique_ptr<renderer> make_html_renderer(report_output& out, std::string made) {
  return std::make_unique<html_renderer>(out, std::move(made));
}
