#include "report/html/chart_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double wide = 720;
constexpr double narrow = 360;

TEST(ChartLayout, FrameFitsTheWidthAndTheScale) {
  for (const double width : {wide, narrow}) {
    const chart_geometry frame = chart_geometry_for(width);
    EXPECT_EQ(frame.width, width);
    EXPECT_LT(frame.left, frame.inner_left);
    EXPECT_LT(frame.inner_left, frame.inner_right);
    EXPECT_LT(frame.inner_right, frame.right);
    EXPECT_LE(frame.right, width);
    EXPECT_DOUBLE_EQ(frame.y(10), frame.bottom);
    EXPECT_DOUBLE_EQ(frame.y(50), frame.top);
    EXPECT_DOUBLE_EQ(frame.y(70), frame.top) << "a total over 50 stays on the chart";
    EXPECT_DOUBLE_EQ(frame.y(30), (frame.top + frame.bottom) / 2);
  }
  // A wide chart names the zones right of the plot, with room for them; a
  // narrow one in a key under the plot and its axis's labels, two to a row.
  EXPECT_FALSE(chart_geometry_for(wide).zone_names_below);
  EXPECT_GE(wide - chart_geometry_for(wide).right, label_width(18));
  const chart_geometry small = chart_geometry_for(narrow);
  EXPECT_TRUE(small.zone_names_below);
  for (std::size_t i = 0; i < 4; ++i) {
    const chart_point at = key_place(small, i);
    EXPECT_GT(at.y - chart_font_size, small.bottom + 16) << i;
    EXPECT_LE(at.y, small.height) << i;
    EXPECT_GE(at.x, 0) << i;
    EXPECT_LE(at.x + 14 + label_width(16), i % 2 == 0 ? key_place(small, 1).x : narrow) << i;
  }
}

// Every mark of a time axis is labelled, no two labels meet, all stand under
// the plot, the start is named at its left, and a narrow chart has no more
// marks than a wide one.
TEST(ChartLayout, TimeAxisLabelsEveryMarkItDraws) {
  const struct {
    calendar_day first, last;
    std::vector<std::string> wide_ticks;  // empty: only checked for fit
  } cases[] = {
      {{2026, 1, 15}, {2026, 4, 20}, {"Feb 2026", "Mar 2026", "Apr 2026"}},
      {{2026, 1, 31}, {2026, 2, 2}, {"Feb 2026"}},
      {{2025, 11, 3}, {2026, 10, 1}, {}},
      {{2024, 1, 1}, {2026, 12, 31}, {}},
      {{2001, 6, 1}, {2026, 6, 1}, {}},
  };
  for (const auto& c : cases) {
    std::size_t wide_marks = 0;
    for (const double width : {wide, narrow}) {
      const chart_geometry frame = chart_geometry_for(width);
      const time_axis axis = lay_out_time_axis(frame, c.first, c.last);
      std::vector<axis_mark> all{axis.start};
      all.insert(all.end(), axis.ticks.begin(), axis.ticks.end());
      for (std::size_t i = 0; i < all.size(); ++i) {
        const double half = label_width(all[i].text.size()) / 2;
        EXPECT_GE(all[i].x - half, frame.left) << all[i].text << " at " << width;
        EXPECT_LE(all[i].x + half, frame.right) << all[i].text << " at " << width;
        if (i > 0) {
          const double previous_half = label_width(all[i - 1].text.size()) / 2;
          EXPECT_GT(all[i].x - half, all[i - 1].x + previous_half)
              << all[i - 1].text << " meets " << all[i].text << " at " << width;
        }
      }
      EXPECT_LE(axis.start.x - label_width(axis.start.text.size()) / 2, frame.inner_left)
          << "the start is named under the first point";
      if (width == wide) {
        wide_marks = axis.ticks.size();
        if (!c.wide_ticks.empty()) {
          std::vector<std::string> texts;
          for (const axis_mark& tick : axis.ticks) texts.push_back(tick.text);
          EXPECT_EQ(texts, c.wide_ticks);
        }
      } else {
        EXPECT_LE(axis.ticks.size(), wide_marks);
      }
    }
  }
  // Two years on a phone: fewer marks than on a page, each still labelled.
  const calendar_day from{2025, 1, 10};
  const calendar_day to{2026, 12, 20};
  EXPECT_LT(lay_out_time_axis(chart_geometry_for(narrow), from, to).ticks.size(),
            lay_out_time_axis(chart_geometry_for(wide), from, to).ticks.size());
}

TEST(ChartLayout, AxisLabelsThatWouldMeetAreLeftOut) {
  const chart_geometry frame = chart_geometry_for(wide);
  const std::vector<std::optional<double>> placed =
      place_axis_labels(frame, {{frame.inner_left, 70},
                                {frame.inner_left + 40, 70},  // meets the first
                                {frame.inner_left + 90, 70},
                                {frame.right + 50, 70}});  // moved inside the plot
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_TRUE(placed[0]);
  EXPECT_FALSE(placed[1]);
  EXPECT_TRUE(placed[2]);
  ASSERT_TRUE(placed[3]);
  EXPECT_DOUBLE_EQ(*placed[3], frame.right - 35);
  EXPECT_GE(*placed[0] - 35, frame.left);
}

// A total stands above its point unless the line, another label or the edge
// of the plot is in the way; then below, right or left; else nowhere.
TEST(ChartLayout, TotalsStandClearOfTheLineAndOfEachOther) {
  const chart_geometry frame = chart_geometry_for(wide);
  const double mid = (frame.top + frame.bottom) / 2;
  const struct {
    const char* what;
    std::vector<chart_point> points;
    std::vector<int> where;  // per point: 0 above, 1 below, 2 right, 3 left, -1 none
  } cases[] = {
      {"a flat line", {{100, mid}, {300, mid}}, {0, 0}},
      {"a peak: the line rises to it and falls away",
       {{100, mid + 60}, {300, mid}, {500, mid + 60}},
       {0, 0, 0}},
      {"a point at the top", {{200, frame.top + 2}}, {1}},
      {"a point at the right edge", {{frame.right - 3, mid}}, {3}},
      {"a valley: the line leaves above on both sides",
       {{100, mid - 60}, {110, mid}, {120, mid - 60}},
       {0, 1, 0}},
      {"points too close for two labels", {{200, mid}, {203, mid}}, {0, 1}},
  };
  for (const auto& c : cases) {
    const std::vector<std::size_t> characters(c.points.size(), 2);
    const std::vector<std::optional<total_place>> placed =
        place_totals(frame, c.points, characters);
    ASSERT_EQ(placed.size(), c.points.size()) << c.what;
    for (std::size_t k = 0; k < placed.size(); ++k) {
      int where = -1;
      if (placed[k]) {
        const double dx = placed[k]->x - c.points[k].x;
        const double dy = placed[k]->baseline - c.points[k].y;
        where = dx > 0 ? 2 : dx < 0 ? 3 : dy < 0 ? 0 : 1;
      }
      EXPECT_EQ(where, c.where[k]) << c.what << ", point " << k;
    }
  }
}

}  // namespace
