#include "questionnaire/change.h"

#include <gtest/gtest.h>

// With the national SD of 8.746, half an SD is 4.373 points: a change of 5
// whole points is the smallest that counts, either way.
TEST(Change, ClassifiedByHalfTheNationalSdOrAServicesPoints) {
  const change_rule national;
  change_rule eight;
  eight.points = 8;
  eight.points_given = true;
  const struct {
    std::int64_t change;
    const change_rule& rule;
    change_class expected;
  } cases[] = {
      {-5, national, change_class::improvement},   {-4, national, change_class::no_change},
      {0, national, change_class::no_change},      {4, national, change_class::no_change},
      {5, national, change_class::deterioration},  {-40, national, change_class::improvement},
      {40, national, change_class::deterioration}, {-7, eight, change_class::no_change},
      {-8, eight, change_class::improvement},      {7, eight, change_class::no_change},
      {8, eight, change_class::deterioration},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_change(c.change, c.rule), c.expected)
        << c.change << " against " << c.rule.points;
  }
  EXPECT_EQ(significant_points(national), 5);
  EXPECT_EQ(significant_points(eight), 8);
}
