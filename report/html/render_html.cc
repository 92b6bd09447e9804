// The report as one self-contained HTML page, to open offline and print: a
// client's history with a chart of the totals and the answers to each
// question, or the caseload.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "questionnaire/item_catalogue.h"
#include "report/views/renderer.h"
#include "report/views/safe_text.h"
#include "report/views/voided.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Printed on A4 or Letter, portrait: the narrower of the two, less the margins,
// is the width of everything on the page. Names break anywhere rather than
// push a column off the page; numbers, dates, bands and headings' words never
// break, and a table wider than a phone's screen scrolls; a heading stays
// with what follows it.
constexpr std::string_view style = R"(<style>
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #111; margin: 24px auto;
  max-width: 180mm; font-size: 11pt; line-height: 1.35; padding: 0 8px; }
h1 { font-size: 16pt; margin: 0 0 2px; }
h2 { font-size: 12pt; margin: 18px 0 6px; break-after: avoid; }
h1, .name { overflow-wrap: anywhere; }
p, td, th { overflow-wrap: break-word; hyphens: none; }
td.number, th.number, td.date, td.band, td.outcome, th { word-break: keep-all; }
td.number, td.date, td.band { white-space: nowrap; }
div.wide { overflow-x: auto; }
@media screen { td.name { min-width: 6em; } }
p.meta { margin: 0 0 10px; color: #444; }
svg.chart { width: 100%; height: auto; display: block; break-inside: avoid; }
svg.chart text { font-size: 11px; fill: #222; }
svg.chart .zone-label { font-size: 11px; fill: #333; }
svg.chart .axis { stroke: #444; stroke-width: 1; }
svg.chart .tick { stroke: #444; stroke-width: 1; }
svg.chart .line { fill: none; stroke: #123f7a; stroke-width: 2; }
svg.chart .point { fill: #123f7a; }
svg.chart .no-change { fill: #5a6b7d; fill-opacity: 0.2; }
svg.chart .first-total { stroke: #123f7a; stroke-width: 1; stroke-dasharray: 5 3; }
table { border-collapse: collapse; width: 100%; font-size: 10pt; break-inside: auto; }
th, td { border: 1px solid #bbb; padding: 2px 5px; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; }
table.items { table-layout: fixed; font-size: 9pt; margin-bottom: 8px; }
@media screen and (max-width: 640px) { table.items { min-width: 54em; } }
table.items th:first-child { width: 40%; }
table.items th[scope=row] { font-weight: normal; }
table.items th.number { font-size: 8pt; }
table.items td.number, table.items th.number { text-align: center; }
tr { break-inside: avoid; }
td.serious { font-weight: bold; }
.note { font-size: 9pt; color: #333; }
@page { size: portrait; margin: 14mm 12mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; padding: 0; }
  div.wide { overflow-x: visible; }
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

// The widest the title at the top of a printed page may be, in screen cells.
constexpr std::size_t page_header_cells = 70;

// Printable text cut to at most `cells` screen cells with an ellipsis, each
// character kept whole with the marks that follow it.
std::string cut_to_cells(std::string_view text, std::size_t cells) {
  const std::string shown = printable(text);
  if (cell_width(shown) <= cells) return shown;
  std::size_t width = 0;
  std::size_t end = 0;
  for (std::size_t at = 0; at < shown.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence(shown, at, &code_point));
    const std::size_t next = cell_width(std::string_view(shown).substr(at, length));
    if (next > 0 && width + next > cells - 1) break;
    width += next;
    at += length;
    end = at;
  }
  return shown.substr(0, end) + "\u2026";
}

// The head of a page: its title, and on every printed page the title at the
// top, a long one cut short, and "page N of M" at the foot.
std::string page_start(std::string_view title) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page.append("<title>").append(html_escaped(title)).append("</title>\n").append(style);
  page += "<style>\n@page {\n  @top-left { content: " +
          css_string(cut_to_cells(title, page_header_cells)) +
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
    // A label may stand left of its point: room for that too.
    while (!boxes_.empty() && boxes_.front().right + 2 * widest_ + 16 < box.left) {
      boxes_.pop_front();
    }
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
// When dates read as days, the horizontal axis is time, marked in months or
// years, and an assessment whose date does not read as a day is left off it;
// otherwise the assessments stand evenly apart, in file order, under their
// dates. Labels that would cover one another, or that the line would cross,
// are left out: every total and date is in the table below the chart, and in
// each point's tooltip.
// Where a history's chart puts its totals and its assessments.
class chart_frame {
 public:
  static constexpr double width = 720, height = 330;
  static constexpr double left = 44, right = 590, top = 14, bottom = 280;
  static constexpr double inner_left = left + 24, inner_right = right - 24;

  explicit chart_frame(const client_history& history) : rows_(history.rows) {
    for (const assessment_row& row : rows_) {
      if (!row.day) continue;
      if (!first_day_) first_day_ = row.day;
      last_day_ = row.day;
    }
    timeline_ = history.by_date && first_day_ && last_day_->serial() > first_day_->serial();
    span_ = timeline_ ? last_day_->serial() - first_day_->serial() : 0;
  }

  const std::vector<assessment_row>& rows() const { return rows_; }
  // The assessments stand on a time line: dates read as days, and there are two days at least.
  bool timeline() const { return timeline_; }
  const calendar_day& first_day() const { return *first_day_; }
  const calendar_day& last_day() const { return *last_day_; }
  // Whether the assessment stands on the chart: on the time line, every one
  // whose date is a day; in file order, every one.
  bool shows(std::size_t i) const { return !timeline_ || rows_[i].day.has_value(); }

  static double y(double total) {
    const double clamped = std::clamp(total, double{lowest_total}, double{highest_total});
    return bottom - (clamped - lowest_total) / (highest_total - lowest_total) * (bottom - top);
  }
  double x_of_day(long serial) const {
    return inner_left + (inner_right - inner_left) *
                            static_cast<double>(serial - first_day_->serial()) /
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
  std::optional<calendar_day> first_day_;
  std::optional<calendar_day> last_day_;
  bool timeline_ = false;
  long span_ = 0;
};

// The first total as a dashed line, and around it the totals that are no
// significant change from it, shaded.
void append_no_change_zone(std::string* svg, std::int32_t first, const change_rule& rule) {
  using frame = chart_frame;
  const double reach = rule.points;
  const double high = frame::y(first + reach);
  const double low = frame::y(first - reach);
  *svg += "<rect class=\"no-change\" x=\"" + format_number(frame::left) + "\" y=\"" +
          format_number(high) + "\" width=\"" + format_number(frame::right - frame::left) +
          "\" height=\"" + format_number(low - high) + "\"/>\n";
  *svg += "<line class=\"first-total\" x1=\"" + format_number(frame::left) + "\" y1=\"" +
          format_number(frame::y(first)) + "\" x2=\"" + format_number(frame::right) + "\" y2=\"" +
          format_number(frame::y(first)) + "\"/>\n";
}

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
  const calendar_day from = frame.first_day();
  const calendar_day to = frame.last_day();
  const int months = (to.year - from.year) * 12 + (to.month - from.month) + 1;
  int step = 1;
  for (int candidate : {1, 2, 3, 6, 12, 24, 60, 120}) {
    step = candidate;
    if (months / candidate <= 8) break;
  }
  // The year or the month the chart starts in, named where it starts, first,
  // so that a mark too close to it gives way.
  labels->add(chart_frame::inner_left,
              step >= 12
                  ? std::to_string(from.year)
                  : std::string(month_names[from.month - 1]) + " " + std::to_string(from.year),
              "tick-label");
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

struct chart_point {
  double x, y;
};

// Whether the segment from `a` to `b`, left to right, passes through `box`.
bool segment_crosses(const chart_point& a, const chart_point& b, const label_box& box) {
  const double from = std::max(a.x, box.left);
  const double to = std::min(b.x, box.right);
  if (from > to) return false;
  const auto y_at = [&](double x) {
    return b.x == a.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  };
  const double y1 = b.x == a.x ? std::min(a.y, b.y) : y_at(from);
  const double y2 = b.x == a.x ? std::max(a.y, b.y) : y_at(to);
  return std::max(y1, y2) > box.top && std::min(y1, y2) < box.bottom;
}

// Whether the line through `points` (left to right) crosses `box`, which
// holds the label of point `i`: only the segments near it can.
bool line_crosses(const std::vector<chart_point>& points, std::size_t i, const label_box& box) {
  for (std::size_t k = i; k > 0 && points[k].x >= box.left; --k) {
    if (segment_crosses(points[k - 1], points[k], box)) return true;
  }
  for (std::size_t k = i; k + 1 < points.size() && points[k].x <= box.right; ++k) {
    if (segment_crosses(points[k], points[k + 1], box)) return true;
  }
  return false;
}

// The line through the totals, then a point for each with its total above
// it, else below, right or left of it, where neither the line nor another
// label is; else left out.
void append_line_and_points(std::string* svg, const chart_frame& frame) {
  const std::vector<assessment_row>& rows = frame.rows();
  std::vector<std::size_t> shown;
  std::vector<chart_point> points;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!frame.shows(i)) continue;
    shown.push_back(i);
    points.push_back({frame.x(i), chart_frame::y(rows[i].record->fields.total)});
  }
  // One line for each episode of care, with a gap between them; a point off
  // every episode (its date is no day) stays on the line it stands in.
  std::vector<std::size_t> breaks;  // the points that start a line
  std::optional<std::uint32_t> episode;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::optional<std::uint32_t>& own = rows[shown[k]].episode;
    if (k == 0 || (own && episode && *own != *episode)) breaks.push_back(k);
    if (own) episode = own;
  }
  breaks.push_back(points.size());
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    if (breaks[b + 1] - breaks[b] < 2) continue;
    *svg += "<polyline class=\"line\" points=\"";
    for (std::size_t k = breaks[b]; k < breaks[b + 1]; ++k) {
      if (k > breaks[b]) *svg += ' ';
      *svg += format_number(points[k].x) + "," + format_number(points[k].y);
    }
    *svg += "\"/>\n";
  }
  placed_labels totals;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const assessment& fields = rows[shown[k]].record->fields;
    const std::string date = html_escaped(fields.todays_date);
    const std::string total = std::to_string(fields.total);
    const double px = points[k].x;
    const double py = points[k].y;
    *svg += "<circle class=\"point\" cx=\"" + format_number(px) + "\" cy=\"" + format_number(py) +
            "\" r=\"4.5\"><title>" + date + ": " + total + "</title></circle>\n";
    const double width = label_width(total.size());
    const struct {
      double x, baseline;
      std::string_view anchor;
    } places[] = {{px, py - 9, "middle"},
                  {px, py + 17, "middle"},
                  {px + 8 + width / 2, py + 4, "middle"},
                  {px - 8 - width / 2, py + 4, "middle"}};
    for (const auto& place : places) {
      const label_box box{place.x - width / 2 - 2, place.x + width / 2 + 2, place.baseline - 12,
                          place.baseline + 3};
      if (box.bottom > chart_frame::bottom - 1 || box.top < 0 || box.left < chart_frame::left ||
          box.right > chart_frame::right || !totals.fits(box) || line_crosses(points, k, box)) {
        continue;
      }
      totals.add(box);
      *svg += text_element(place.x, place.baseline, place.anchor, "point-total", total);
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
  append_no_change_zone(&svg, history.rows[history.first].record->fields.total, history.rule);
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

std::string band_cell(score_band band) {
  return "<td class=\"band\">" + std::string(shown_band(band)) + "</td>";
}

std::string name_cell(std::string_view name) {
  return "<td class=\"name\">" + isolated(name) + "</td>";
}

// A date as written; one that was not read as a day says so.
std::string date_cell(std::string_view date, bool unread) {
  std::string html = "<td class=\"date\">" + isolated(date);
  if (unread) html += "<br><span class=\"note\">" + std::string(unread_date.sentence) + "</span>";
  return html + "</td>";
}

// The change from the first to the latest of each episode of care,
// classified, the current one's first, and the rule.
std::string outcome_paragraph(const client_history& history) {
  std::string text;
  const std::size_t episodes = history.episodes.size();
  for (std::size_t i = episodes; i-- > 0;) {
    std::string outcome = episode_outcome(history, history.episodes[i]);
    outcome[0] = 'F';  // "First total ..."
    const std::size_t colon = outcome.rfind(": ");
    if (colon != std::string::npos) {
      outcome = outcome.substr(0, colon + 2) + "<strong>" + outcome.substr(colon + 2) + "</strong>";
    }
    if (episodes > 1) {
      outcome = episode_sentence(static_cast<std::uint32_t>(i + 1), episodes) +
                (i + 1 == episodes ? ", the current one: " : ": ") + outcome;
    }
    text += "<p class=\"outcome\">" + outcome + "." +
            (i + 1 == episodes ? " " + change_rule_text(history.rule) : std::string()) + "</p>\n";
  }
  return text;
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
  html_renderer(report_output& out, std::string made, bool hidden)
      : out_(out), made_(std::move(made)), hidden_(hidden) {}

  void history(const client_history& history) override {
    const std::vector<assessment_row>& rows = history.rows;
    const std::string names = full_name(history.first_name, history.last_name);
    std::string& page = out_.text();
    page += page_start("K10 history of " + names);
    page += "<header>\n<h1>K10 history of <span class=\"client-name\">" + isolated(names) +
            "</span></h1>\n";
    page +=
        "<p class=\"meta\">From <span class=\"file-name\">" + isolated(history.file) + "</span>";
    if (rows.empty()) {
      page += ": no records for this client" + html_escaped(outside_period_text(history)) + ". " +
              made_sentence() + "</p>\n</header>\n";
      page += "<main>" + voided_html(history, hidden_) + "</main>\n" + notes(true);
      page.append(page_end);
      return;
    }
    page += ", " + std::to_string(rows.size()) +
            (rows.size() == 1 ? " assessment" : " assessments") + ", " +
            isolated(rows[history.first].record->fields.todays_date);
    if (history.latest != history.first) {
      page += " to " + isolated(rows[history.latest].record->fields.todays_date);
    }
    page += ".";
    if (history.order_differs) page += " Listed by date; the file holds them in another order.";
    if (const std::string note = dates_note(history); !note.empty()) page += " " + note;
    if (const std::string note = episodes_note(history); !note.empty()) page += " " + note;
    page += " " + made_sentence() + "</p>\n" + outcome_paragraph(history) + "</header>\n<main>\n";
    page += "<section class=\"chart-section\" aria-label=\"Chart of the totals\">\n" +
            chart(history) + "<p class=\"note\">The dashed line is the first total, " +
            std::to_string(rows[history.first].record->fields.total) +
            "; in the shaded band around it a total is " +
            std::string(change_class_name(change_class::no_change)) + " from it.</p>\n</section>\n";

    page +=
        "<h2>Assessments</h2>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" "
        "aria-label=\"Assessments\">\n<table class=\"assessments\">\n"
        "<thead><tr><th class=\"number\">Record</th><th>Date</th><th class=\"number\">Total"
        "</th><th>Band</th><th class=\"number\">K6</th><th class=\"number\">Change from "
        "previous</th><th class=\"number\">Change from first</th><th>Outcome</th>" +
        std::string(history.several_sources ? "<th>File</th>" : "") + "</tr></thead>\n<tbody>\n";
    std::uint32_t episode = 0;
    for (const assessment_row& row : rows) {
      const stored_record& record = *row.record;
      if (history.episodes.size() > 1 && row.episode && *row.episode != episode) {
        episode = *row.episode;
        page += "<tr class=\"episode\"><td colspan=\"" +
                std::to_string(history.several_sources ? 9 : 8) + "\">" +
                episode_sentence(episode, history.episodes.size()) + "</td></tr>\n";
      }
      page += "<tr>" + cell(std::to_string(record.number), true) +
              date_cell(record.fields.todays_date, row.date_unread) +
              cell(std::to_string(record.fields.total), true) + band_cell(record.band) +
              k6_cell(row.k6) + change_cell(row.change_from_previous) +
              change_cell(row.change_from_first) + "<td class=\"outcome\">" +
              (row.class_from_first ? std::string(change_class_name(*row.class_from_first)) : "") +
              "</td>" + (history.several_sources ? cell(isolated(row.source)) : std::string()) +
              "</tr>\n";
    }
    page += "</tbody>\n</table>\n</div>\n";

    append_answers(rows);
    page += voided_html(history, hidden_) + "</main>\n" + notes(true);
    page.append(page_end);
  }

  void caseload(const ::caseload& caseload) override {
    const std::vector<client_row>& clients = caseload.rows;
    std::string& page = out_.text();
    page += page_start("K10 caseload");
    page += "<header>\n<h1>K10 caseload</h1>\n<p class=\"meta\">From <span class=\"file-name\">" +
            isolated(caseload.file) + "</span>, " + std::to_string(clients.size()) +
            (clients.size() == 1 ? " client" : " clients") + ", as of " + caseload.as_of.iso() +
            "." + caseload_dates_note(caseload) + " " + made_sentence() +
            "</p>\n</header>\n<main>\n";
    append_attention(caseload);
    append_ended(caseload);
    const std::string episodes = current_episode_note(caseload);
    page += "<h2>Every client</h2>\n<p class=\"note\">Listed " +
            std::string(sort_text(caseload.sort)) + "." +
            (episodes.empty() ? std::string() : " " + episodes) +
            "</p>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Every "
            "client\">\n<table class=\"caseload\">\n<thead><tr>" +
            std::string(hidden_ ? "<th>Client id</th>" : "<th>First name</th><th>Last name</th>") +
            "<th class=\"number\">Assessments</th><th>First "
            "date</th><th class=\"number\">First "
            "total</th><th>Latest date</th>"
            "<th class=\"number\">Latest total</th><th>Latest band</th><th class=\"number\">"
            "Change</th><th>Outcome</th><th class=\"number\">Days since latest</th></tr></thead>"
            "\n<tbody>\n";
    for (const client_row& client : clients) {
      page +=
          "<tr>" + names_cells(client) +
          cell(std::to_string(client.count) +
                   (client.episode > 1
                        ? "<br><span class=\"note\">" + episode_column(client.episode) + "</span>"
                        : std::string()),
               true) +
          date_cell(client.first_date, false) + cell(std::to_string(client.first_total), true) +
          date_cell(client.latest_date, false) + cell(std::to_string(client.latest_total), true) +
          band_cell(client.latest_band) + cell(signed_change(client.change), true) +
          "<td class=\"outcome\">" +
          (client.outcome ? std::string(change_class_name(*client.outcome)) : "") + "</td>" +
          cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
          "</tr>\n";
      out_.flush_when_full();
    }
    page += "</tbody>\n</table>\n</div>\n";
    append_outcomes(caseload);
    page += "</main>\n" + notes(false);
    page.append(page_end);
  }

 private:
  // The answer to each question at each assessment, in blocks.
  void append_answers(const std::vector<assessment_row>& rows) {
    std::string& page = out_.text();
    page += "<h2>Answers to each question</h2>\n";
    const bool blocks = rows.size() > answers_per_block;
    for (std::size_t block = 0; block < rows.size(); block += answers_per_block) {
      const std::size_t end = std::min(rows.size(), block + answers_per_block);
      page +=
          "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Answers, "
          "assessments " +
          std::to_string(block + 1) + " to " + std::to_string(end) + "\">\n<table class=\"items\"";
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
      page += "</tbody>\n</table>\n</div>\n";
    }
  }

  std::string made_sentence() const { return "Made " + made_ + "."; }

  static std::string caseload_dates_note(const ::caseload& caseload) {
    const std::string note =
        dates_note(caseload.dates, caseload.dates_read == 0, caseload.dates_unread,
                   ", so first and latest are in file order and no days are counted",
                   "those assessments count for no client's first, latest or change");
    return note.empty() ? note : " " + note;
  }

  // Who needs attention and why, worst first.
  void append_attention(const ::caseload& caseload) {
    std::string& page = out_.text();
    page += "<h2>Needs attention</h2>\n<p class=\"count\">" +
            html_escaped(attention_heading(caseload)) + ".</p>\n<p class=\"note\">" +
            attention_rule_text(caseload);
    if (const std::string notes = attention_notes(caseload); !notes.empty()) {
      page += " " + html_escaped(notes);
    }
    page += "</p>\n";
    if (caseload.attention.empty()) return;
    page +=
        "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Needs attention\">\n"
        "<table class=\"attention\">\n<thead><tr><th>" +
        std::string(hidden_ ? "Client id" : "Client") +
        "</th><th "
        "class=\"number\">Latest total</th><th>Latest band</th><th class=\"number\">Change</th>"
        "<th class=\"number\">Days since latest</th><th>Why</th></tr></thead>\n<tbody>\n";
    for (const std::size_t i : caseload.attention) {
      const client_row& client = caseload.rows[i];
      page +=
          "<tr><td class=\"name\">" + isolated(client.first_name) + " " +
          isolated(client.last_name) + "</td>" + cell(std::to_string(client.latest_total), true) +
          band_cell(client.latest_band) + cell(signed_change(client.change), true) +
          cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
          cell(html_escaped(attention_text(client))) + "</tr>\n";
      out_.flush_when_full();
    }
    page += "</tbody>\n</table>\n</div>\n";
  }

  // The names of a client in their cells; a record with no name by its place.
  std::string names_cells(const client_row& client) const {
    if (!client.unnamed.empty()) {
      return "<td class=\"name\"" + std::string(hidden_ ? "" : " colspan=\"2\"") + ">" +
             isolated(client_label(client)) + "</td>";
    }
    return name_cell(client.first_name) + (hidden_ ? std::string() : name_cell(client.last_name));
  }

  // The clients who stopped coming while well: listed, not flagged.
  void append_ended(const ::caseload& caseload) {
    if (caseload.ended == 0) return;
    std::string& page = out_.text();
    page += "<h2>Ended well</h2>\n<p class=\"note\">" + html_escaped(ended_rule_text(caseload)) +
            ".</p>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Ended "
            "well\">\n<table class=\"ended\">\n<thead><tr><th>" +
            std::string(hidden_ ? "Client id" : "Client") +
            "</th><th class=\"number\">Latest total</th><th>Latest date</th><th "
            "class=\"number\">Days since latest</th></tr></thead>\n<tbody>\n";
    for (const client_row& client : caseload.rows) {
      if (!client.ended) continue;
      page +=
          "<tr><td class=\"name\">" + isolated(client.first_name) + " " +
          isolated(client.last_name) + "</td>" + cell(std::to_string(client.latest_total), true) +
          date_cell(client.latest_date, false) +
          cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
          "</tr>\n";
      out_.flush_when_full();
    }
    page += "</tbody>\n</table>\n</div>\n";
  }

  // The service's outcomes, as outcome reports give them.
  void append_outcomes(const ::caseload& caseload) {
    const service_summary& sum = caseload.summary;
    std::string& page = out_.text();
    page += "<h2>Outcomes</h2>\n";
    if (sum.followed == 0) {
      std::string text = outcomes_text(caseload);
      text[0] = 'N';
      page += "<p>" + html_escaped(text) + ".</p>\n";
    } else {
      std::string caption = outcomes_text(caseload);
      caption[0] = 'O';
      page += "<table class=\"outcomes\">\n<caption>" + html_escaped(caption) +
              "</caption>\n"
              "<thead><tr><th>Outcome</th><th class=\"number\">Episodes</th><th "
              "class=\"number\">Share</th></tr></thead>\n<tbody>\n";
      const std::vector<std::uint64_t> shares = outcome_shares(sum);
      for (const change_class_words& words : change_class_table) {
        const std::size_t i = class_index(words.kind);
        page += "<tr><td class=\"outcome\">" + std::string(words.sentence) + "</td>" +
                cell(std::to_string(sum.by_class[i]), true) +
                cell(std::to_string(shares[i]) + "%", true) + "</tr>\n";
      }
      page += "</tbody>\n</table>\n";
    }
    page += "<p class=\"note\">" + change_rule_text(caseload.rule) + "</p>\n";
  }

  report_output& out_;
  const std::string made_;
  const bool hidden_;
};

}  // namespace

std::unique_ptr<renderer> make_html_renderer(report_output& out, std::string made, bool hidden) {
  return std::make_unique<html_renderer>(out, std::move(made), hidden);
}
