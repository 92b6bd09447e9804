// Where the chart of a history puts things, for the width it is drawn at:
// the plot's frame, the marks of a time axis, and which labels fit where.
// Numbers in, positions out, in the units of the chart's viewBox; the SVG
// itself is chart_svg's.
#ifndef K10_REPORT_HTML_CHART_LAYOUT_H_
#define K10_REPORT_HTML_CHART_LAYOUT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "questionnaire/calendar.h"

// The font size of every text on the chart, in the chart's units.
constexpr double chart_font_size = 11;

// The width of a label of `characters` characters at the chart's font size.
double label_width(std::size_t characters);

// A label's box, to keep labels from covering one another.
struct chart_box {
  double left, right, top, bottom;
  bool overlaps(const chart_box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct chart_point {
  double x, y;
};

// The chart's frame for a viewBox `width` units wide. A wide chart names the
// bands' zones right of the plot; a narrow one, in a key under it.
struct chart_geometry {
  double width, height;
  double left, right, top, bottom;  // the plot
  double inner_left, inner_right;   // where the first and the last assessment stand
  bool zone_names_below;

  // Where a total stands, clamped to the scale of the questionnaire.
  double y(double total) const;
};
chart_geometry chart_geometry_for(double width);

// The widest viewBox for which the band names go in a key under the plot.
constexpr double narrow_chart_width = 480;

// Where the key under a narrow chart names zone `i` of `count`: two to a
// row, each a swatch and its name, starting at the baseline returned.
chart_point key_place(const chart_geometry& frame, std::size_t i);

// A label under the axis: where its centre would stand, and its width.
struct axis_label {
  double x, width;
};

// Each label's centre, moved inside the plot, or nothing where it would
// cover a label placed before it; the first is placed first.
std::vector<std::optional<double>> place_axis_labels(const chart_geometry& frame,
                                                     const std::vector<axis_label>& labels);

// The marks of a time axis from `first` to `last` (two days apart at
// least): the month or year the chart starts in, named at its left, and
// marks at the start of months as far apart as lets every mark's label fit
// under the plot. A mark whose label would meet the start's is left out
// whole, so that every mark drawn is labelled.
struct axis_mark {
  double x;
  std::string text;
};
struct time_axis {
  axis_mark start;
  std::vector<axis_mark> ticks;
};
time_axis lay_out_time_axis(const chart_geometry& frame, const calendar_day& first,
                            const calendar_day& last);

// Where day `serial` stands on a time axis from `first` to `last`.
double x_of_day(const chart_geometry& frame, const calendar_day& first, const calendar_day& last,
                long serial);

// Where the total of each point stands: above it, else below, right or left
// of it, inside the plot, where neither the line through `points` (left to
// right) nor another label is; else nothing.
struct total_place {
  double x, baseline;
};
std::vector<std::optional<total_place>> place_totals(const chart_geometry& frame,
                                                     const std::vector<chart_point>& points,
                                                     const std::vector<std::size_t>& characters);

#endif  // K10_REPORT_HTML_CHART_LAYOUT_H_
