// The totals on the scale of the questionnaire, over the zones of the bands.
// When dates read as days, the horizontal axis is time, marked in months or
// years, and an assessment whose date does not read as a day is left off it;
// otherwise the assessments stand evenly apart, in file order, under their
// dates. Labels that would cover one another, or that the line would cross,
// are left out: every total and date is in the table below the chart, and in
// each point's tooltip.
#include "report/html/chart_svg.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "report/html/chart_layout.h"
#include "report/html/html_page.h"
#include "report/views/safe_text.h"
#include "text/unicode.h"

namespace {

// The widths of the chart's viewBox: on a page or a desk, and on a phone.
constexpr double wide_chart = 720;
constexpr double narrow_chart = 360;

// The shade of each band's zone on the chart, in band order: each darker than
// the one before by at least 12 grey levels, so that the zones differ when
// printed in black and white.
constexpr std::string_view zone_colours[] = {"#e8f5e9", "#f7e08a", "#f6c48a", "#eea3a3"};

std::string band_range(const band_row& row, std::int32_t lowest) {
  if (lowest <= lowest_total) return "under " + std::to_string(row.highest + 1);
  return std::to_string(lowest) + "\u2013" + std::to_string(std::min(row.highest, highest_total));
}

std::string text_element(double x, double y, std::string_view anchor, std::string_view css_class,
                         std::string_view text) {
  std::string element = "<text";
  if (!css_class.empty()) element.append(" class=\"").append(css_class).append("\"");
  element += " x=\"" + format_number(x) + "\" y=\"" + format_number(y) + "\"";
  if (!anchor.empty()) element.append(" text-anchor=\"").append(anchor).append("\"");
  return element.append(">").append(text).append("</text>\n");
}

std::string line_element(std::string_view css_class, double x1, double y1, double x2, double y2) {
  return "<line class=\"" + std::string(css_class) + "\" x1=\"" + format_number(x1) + "\" y1=\"" +
         format_number(y1) + "\" x2=\"" + format_number(x2) + "\" y2=\"" + format_number(y2) +
         "\"/>\n";
}

// Where a history's assessments stand on its chart.
class chart_places {
 public:
  chart_places(const client_history& history, const chart_geometry& frame)
      : rows_(history.rows), frame_(frame) {
    for (const assessment_row& row : rows_) {
      if (!row.day) continue;
      if (!first_day_) first_day_ = row.day;
      last_day_ = row.day;
    }
    timeline_ = history.by_date && first_day_ && last_day_->serial() > first_day_->serial();
  }

  const std::vector<assessment_row>& rows() const { return rows_; }
  const chart_geometry& frame() const { return frame_; }
  // The assessments stand on a time line: dates read as days, and there are two days at least.
  bool timeline() const { return timeline_; }
  const calendar_day& first_day() const { return *first_day_; }
  const calendar_day& last_day() const { return *last_day_; }
  // Whether the assessment stands on the chart: on the time line, every one
  // whose date is a day; in file order, every one.
  bool shows(std::size_t i) const { return !timeline_ || rows_[i].day.has_value(); }
  // On the time line, or evenly spaced in file order.
  double x(std::size_t i) const {
    if (timeline_) return x_of_day(frame_, *first_day_, *last_day_, rows_[i].day->serial());
    if (rows_.size() < 2) return (frame_.left + frame_.right) / 2;
    return frame_.inner_left + (frame_.inner_right - frame_.inner_left) * static_cast<double>(i) /
                                   static_cast<double>(rows_.size() - 1);
  }

 private:
  const std::vector<assessment_row>& rows_;
  const chart_geometry& frame_;
  std::optional<calendar_day> first_day_;
  std::optional<calendar_day> last_day_;
  bool timeline_ = false;
};

// The first total as a dashed line, and around it the totals that are no
// significant change from it, shaded.
void append_no_change_zone(std::string* svg, const chart_geometry& frame, std::int32_t first,
                           const change_rule& rule) {
  const double reach = rule.points;
  const double high = frame.y(first + reach);
  const double low = frame.y(first - reach);
  *svg += "<rect class=\"no-change\" x=\"" + format_number(frame.left) + "\" y=\"" +
          format_number(high) + "\" width=\"" + format_number(frame.right - frame.left) +
          "\" height=\"" + format_number(low - high) + "\"/>\n";
  *svg += line_element("first-total", frame.left, frame.y(first), frame.right, frame.y(first));
}

// The bands as shaded zones with their names, right of the plot or in a key
// under it. Zones run from half a point below a band's lowest total to half a
// point above its highest, so that every whole total lies inside one zone.
void append_zones(std::string* svg, const chart_geometry& frame) {
  std::int32_t lowest = lowest_total;
  std::size_t zone = 0;
  for (const band_row& row : band_table) {
    if (lowest > highest_total) break;
    const double from = lowest <= lowest_total ? lowest_total : lowest - 0.5;
    const double to = row.highest >= highest_total ? highest_total : row.highest + 0.5;
    *svg += "<rect class=\"zone zone-" + std::string(row.name) + "\" x=\"" +
            format_number(frame.left) + "\" y=\"" + format_number(frame.y(to)) + "\" width=\"" +
            format_number(frame.right - frame.left) + "\" height=\"" +
            format_number(frame.y(from) - frame.y(to)) + "\" fill=\"" +
            std::string(zone_colours[zone % std::size(zone_colours)]) + "\"/>\n";
    const std::string name = std::string(row.name) + " (" + band_range(row, lowest) + ")";
    if (frame.zone_names_below) {
      const chart_point at = key_place(frame, zone);
      *svg += "<rect class=\"swatch\" x=\"" + format_number(at.x) + "\" y=\"" +
              format_number(at.y - 10) + "\" width=\"10\" height=\"10\" fill=\"" +
              std::string(zone_colours[zone % std::size(zone_colours)]) + "\"/>\n";
      *svg += text_element(at.x + 14, at.y, "", "zone-label", name);
    } else {
      *svg += text_element(frame.right + 8, (frame.y(from) + frame.y(to)) / 2 + 4, "", "zone-label",
                           name);
    }
    lowest = row.highest + 1;
    ++zone;
  }
}

// The totals' scale at the left, and the two axes.
void append_axes(std::string* svg, const chart_geometry& frame) {
  for (std::int32_t mark = lowest_total; mark <= highest_total; mark += 5) {
    *svg += text_element(frame.left - 6, frame.y(mark) + 4, "end", "", std::to_string(mark));
  }
  *svg += line_element("axis", frame.left, frame.top, frame.left, frame.bottom);
  *svg += line_element("axis", frame.left, frame.bottom, frame.right, frame.bottom);
}

// Under the axis: on a time line, the month or year it starts in and the
// marks of months; else each assessment's date where it fits.
void append_axis_labels(std::string* svg, const chart_places& places) {
  const chart_geometry& frame = places.frame();
  const double label_y = frame.bottom + 16;
  if (places.timeline()) {
    const time_axis axis = lay_out_time_axis(frame, places.first_day(), places.last_day());
    *svg += text_element(axis.start.x, label_y, "middle", "tick-label", axis.start.text);
    for (const axis_mark& tick : axis.ticks) {
      *svg += line_element("tick", tick.x, frame.bottom, tick.x, frame.bottom + 4);
      *svg += text_element(tick.x, label_y, "middle", "tick-label", tick.text);
    }
    return;
  }
  std::vector<std::string> dates;
  std::vector<axis_label> labels;
  for (std::size_t i = 0; i < places.rows().size(); ++i) {
    dates.push_back(printable(places.rows()[i].record->fields.todays_date));
    labels.push_back({places.x(i), label_width(cell_width(dates.back()))});
  }
  const std::vector<std::optional<double>> placed = place_axis_labels(frame, labels);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i]) {
      *svg += text_element(*placed[i], label_y, "middle", "point-date", html_escaped(dates[i]));
    }
  }
}

// One line for each episode of care, with a gap between them; a point off
// every episode (its date is no day) stays on the line it stands in.
void append_lines(std::string* svg, const chart_places& places,
                  const std::vector<std::size_t>& shown, const std::vector<chart_point>& points) {
  std::vector<std::size_t> breaks;  // the points that start a line
  std::optional<std::uint32_t> episode;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::optional<std::uint32_t>& own = places.rows()[shown[k]].episode;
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
}

// The line through the totals, then a point for each, with its total where it fits.
void append_line_and_points(std::string* svg, const chart_places& places) {
  const std::vector<assessment_row>& rows = places.rows();
  std::vector<std::size_t> shown;
  std::vector<chart_point> points;
  std::vector<std::size_t> characters;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!places.shows(i)) continue;
    shown.push_back(i);
    points.push_back({places.x(i), places.frame().y(rows[i].record->fields.total)});
    characters.push_back(std::to_string(rows[i].record->fields.total).size());
  }
  append_lines(svg, places, shown, points);
  const std::vector<std::optional<total_place>> totals =
      place_totals(places.frame(), points, characters);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const assessment& fields = rows[shown[k]].record->fields;
    const std::string total = std::to_string(fields.total);
    *svg += "<circle class=\"point\" cx=\"" + format_number(points[k].x) + "\" cy=\"" +
            format_number(points[k].y) + "\" r=\"4.5\"><title>" + html_escaped(fields.todays_date) +
            ": " + total + "</title></circle>\n";
    if (totals[k]) {
      *svg += text_element(totals[k]->x, totals[k]->baseline, "middle", "point-total", total);
    }
  }
}

// The chart laid out for a viewBox `width` units wide.
std::string chart_for(const client_history& history, double width, std::string_view css_class) {
  const chart_geometry frame = chart_geometry_for(width);
  const chart_places places(history, frame);
  std::string svg = "<svg class=\"chart " + std::string(css_class) + "\" viewBox=\"0 0 " +
                    format_number(frame.width) + " " + format_number(frame.height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
                    "aria-label=\"Totals by assessment" +
                    std::string(places.timeline() ? ", over time" : "") + "\">\n";
  append_zones(&svg, frame);
  append_no_change_zone(&svg, frame, history.rows[history.first].record->fields.total,
                        history.rule);
  append_axes(&svg, frame);
  append_axis_labels(&svg, places);
  append_line_and_points(&svg, places);
  svg += "</svg>\n";
  return svg;
}

}  // namespace

std::string chart(const client_history& history) {
  return chart_for(history, wide_chart, "wide") + chart_for(history, narrow_chart, "narrow");
}
