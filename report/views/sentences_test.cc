#include "report/views/sentences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Whole percents that add up to exactly 100: the points the rounding down
// leaves over go to the largest remainders, ties to the earlier count.
TEST(Shares, AddUpToAHundredByTheLargestRemainders) {
  struct share_case {
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> shares;
  };
  const share_case cases[] = {
      {{1, 1, 1}, {34, 33, 33}},   // three equal classes: the first takes the point
      {{0, 1, 1}, {0, 50, 50}},    //
      {{1, 0, 0}, {100, 0, 0}},    // 1 of 1
      {{0, 0, 0}, {0, 0, 0}},      // no episode: no share
      {{2, 1, 0}, {67, 33, 0}},    // 66.7 takes the point, not 33.3
      {{1, 1, 4}, {17, 17, 66}},   // 16.7, 16.7, 66.7: the earlier of the equal ones first
      {{1, 2, 3}, {17, 33, 50}},   // 16.7, 33.3, 50
      {{1, 5, 194}, {1, 2, 97}},   // 0.5, 2.5, 97: only the first two have a remainder
      {{999, 1, 0}, {100, 0, 0}},  // 99.9 and 0.1
      {{7, 7, 7, 7, 7, 7, 7}, {15, 15, 14, 14, 14, 14, 14}},
  };
  for (const share_case& c : cases) {
    const std::vector<std::uint64_t> shares = percent_shares(c.counts);
    EXPECT_EQ(shares, c.shares) << ::testing::PrintToString(c.counts);
  }
}

TEST(Shares, OfTheServiceSummaryAreInTheOrderOfTheOutcomeTable) {
  service_summary summary;
  summary.followed = 3;
  summary.by_class[class_index(change_class::deterioration)] = 2;
  summary.by_class[class_index(change_class::no_change)] = 1;
  EXPECT_EQ(outcome_shares(summary), (std::vector<std::uint64_t>{0, 33, 67}));
}

}  // namespace
