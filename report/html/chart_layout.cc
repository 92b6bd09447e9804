#include "report/html/chart_layout.h"

#include <algorithm>
#include <deque>
#include <iterator>

#include "questionnaire/scoring.h"

namespace {

constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Room between two labels under the axis.
constexpr double axis_gap = 6;

// Labels placed so far, kept only while one further right could still meet them.
class placed_labels {
 public:
  bool fits(const chart_box& box) {
    // A label may stand left of its point: room for that too.
    while (!boxes_.empty() && boxes_.front().right + 2 * widest_ + 16 < box.left) {
      boxes_.pop_front();
    }
    return std::none_of(boxes_.begin(), boxes_.end(),
                        [&box](const chart_box& other) { return box.overlaps(other); });
  }
  void add(const chart_box& box) {
    boxes_.push_back(box);
    widest_ = std::max(widest_, box.right - box.left);
  }

 private:
  std::deque<chart_box> boxes_;
  double widest_ = 0;
};

// Whether the segment from `a` to `b`, left to right, passes through `box`.
bool segment_crosses(const chart_point& a, const chart_point& b, const chart_box& box) {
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

// Whether the line through `points` crosses `box`, which holds the label of
// point `i`: only the segments near it can.
bool line_crosses(const std::vector<chart_point>& points, std::size_t i, const chart_box& box) {
  for (std::size_t k = i; k > 0 && points[k].x >= box.left; --k) {
    if (segment_crosses(points[k - 1], points[k], box)) return true;
  }
  for (std::size_t k = i; k + 1 < points.size() && points[k].x <= box.right; ++k) {
    if (segment_crosses(points[k], points[k + 1], box)) return true;
  }
  return false;
}

std::string month_text(int year, int month, bool years) {
  if (years) return std::to_string(year);
  return std::string(month_names[month - 1]) + " " + std::to_string(year);
}

}  // namespace

double label_width(std::size_t characters) {
  return chart_font_size * 0.64 * static_cast<double>(characters);
}

double chart_geometry::y(double total) const {
  const double clamped = std::clamp(total, double{lowest_total}, double{highest_total});
  return bottom - (clamped - lowest_total) / (highest_total - lowest_total) * (bottom - top);
}

chart_geometry chart_geometry_for(double width) {
  chart_geometry frame{};
  frame.width = width;
  frame.zone_names_below = width <= narrow_chart_width;
  // Under a narrow chart, two rows of the key.
  frame.height = frame.zone_names_below ? 366 : 330;
  // Room at the left for the scale's numbers; on a wide chart, at the right
  // for the names of the bands.
  frame.left = frame.zone_names_below ? 28 : 44;
  frame.right = frame.zone_names_below ? width - 4 : width - 130;
  frame.top = 14;
  frame.bottom = 280;
  frame.inner_left = frame.left + 24;
  frame.inner_right = frame.right - 24;
  return frame;
}

chart_point key_place(const chart_geometry& frame, std::size_t i) {
  const double column = (frame.width - 8) / 2;
  return {8 + static_cast<double>(i % 2) * column,
          frame.bottom + 40 + static_cast<double>(i / 2) * 18};
}

std::vector<std::optional<double>> place_axis_labels(const chart_geometry& frame,
                                                     const std::vector<axis_label>& labels) {
  std::vector<std::optional<double>> placed;
  placed.reserve(labels.size());
  placed_labels boxes;
  for (const axis_label& label : labels) {
    const double half = label.width / 2;
    // Within the width of the chart, clear of the scale's numbers at its left.
    const double at = std::clamp(label.x, frame.left + half + 2, frame.right - half);
    const chart_box box{at - half - axis_gap / 2, at + half + axis_gap / 2, 0, 1};
    if (!boxes.fits(box)) {
      placed.emplace_back();
      continue;
    }
    boxes.add(box);
    placed.emplace_back(at);
  }
  return placed;
}

double x_of_day(const chart_geometry& frame, const calendar_day& first, const calendar_day& last,
                long serial) {
  const double span = static_cast<double>(last.serial() - first.serial());
  return frame.inner_left + (frame.inner_right - frame.inner_left) *
                                static_cast<double>(serial - first.serial()) / span;
}

time_axis lay_out_time_axis(const chart_geometry& frame, const calendar_day& first,
                            const calendar_day& last) {
  // The shortest step whose marks, a short month apart at the least, leave
  // room between their labels.
  const double span = static_cast<double>(last.serial() - first.serial());
  const double month = (frame.inner_right - frame.inner_left) * 28 / span;
  int step = 1;
  for (int candidate : {1, 2, 3, 6, 12, 24, 60, 120}) {
    step = candidate;
    const std::size_t characters = candidate >= 12 ? 4 : 8;
    if (month * (candidate >= 12 ? 365.0 / 28 * candidate / 12 : candidate) >=
        label_width(characters) + axis_gap) {
      break;
    }
  }
  const bool years = step >= 12;
  std::vector<axis_mark> marks{{frame.inner_left, month_text(first.year, first.month, years)}};
  // The first mark: the first month boundary after the first day that the step lands on.
  int index = first.year * 12 + (first.month - 1) + 1;
  if (years) index = (index + 11) / 12 * 12;
  index = (index + step - 1) / step * step;
  for (;; index += step) {
    const calendar_day mark{index / 12, index % 12 + 1, 1};
    if (mark.serial() > last.serial()) break;
    marks.push_back(
        {x_of_day(frame, first, last, mark.serial()), month_text(mark.year, mark.month, years)});
  }
  std::vector<axis_label> labels;
  for (const axis_mark& mark : marks) labels.push_back({mark.x, label_width(mark.text.size())});
  const std::vector<std::optional<double>> placed = place_axis_labels(frame, labels);
  time_axis axis{{*placed[0], marks[0].text}, {}};
  for (std::size_t i = 1; i < marks.size(); ++i) {
    // A mark stands where its month starts, its label under it, or not at all.
    if (placed[i] && *placed[i] == marks[i].x) axis.ticks.push_back(marks[i]);
  }
  return axis;
}

std::vector<std::optional<total_place>> place_totals(const chart_geometry& frame,
                                                     const std::vector<chart_point>& points,
                                                     const std::vector<std::size_t>& characters) {
  std::vector<std::optional<total_place>> placed(points.size());
  placed_labels totals;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double width = label_width(characters[k]);
    const auto [px, py] = points[k];
    const total_place places[] = {
        {px, py - 9}, {px, py + 17}, {px + 8 + width / 2, py + 4}, {px - 8 - width / 2, py + 4}};
    for (const total_place& place : places) {
      const chart_box box{place.x - width / 2 - 2, place.x + width / 2 + 2, place.baseline - 12,
                          place.baseline + 3};
      if (box.bottom > frame.bottom - 1 || box.top < 0 || box.left < frame.left ||
          box.right > frame.right || !totals.fits(box) || line_crosses(points, k, box)) {
        continue;
      }
      totals.add(box);
      placed[k] = place;
      break;
    }
  }
  return placed;
}
