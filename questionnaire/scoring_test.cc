/*
 * Checks the scoring functions against tables of inputs and expected results: totals, bands, band
 * texts and the K6. No test depends on another. Some answers lie outside 1 to 5 because
 * total_score adds them as they are, while k6_score refuses them in a K6 item.
 */
#include "questionnaire/scoring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// Pairs the last total of a band with the first of the next, so a shifted limit fails here. Totals
// below 10 count as well, since classify_total has no lower limit.
TEST(Scoring, BandsFollowThePublishedCutOffs) {
  const struct {
    std::int32_t total;
    score_band band;
  } cases[] = {
      {10, score_band::well},         {19, score_band::well},
      {20, score_band::mild},         {24, score_band::mild},
      {25, score_band::moderate},     {29, score_band::moderate},
      {30, score_band::severe},       {50, score_band::severe},
      {51, score_band::out_of_range}, {int_max, score_band::out_of_range},
      {0, score_band::well},          {-4, score_band::well},
      {int_min, score_band::well},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_total(c.total), c.band) << "total " << c.total;
  }
}

// Reports tell bands apart by name (CSV, JSON) and the interview by message:
// each band has its own, and a name is a plain word that no cell must quote.
TEST(Scoring, EveryBandHasItsOwnNameAndMessage) {
  const score_band bands[] = {score_band::well, score_band::mild, score_band::moderate,
                              score_band::severe, score_band::out_of_range};
  for (score_band a : bands) {
    for (char c : band_name(a)) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << band_name(a);
    for (score_band b : bands) {
      if (a != b) {
        EXPECT_NE(band_message(a), band_message(b));
        EXPECT_NE(band_name(a), band_name(b));
      }
    }
  }
}

TEST(Scoring, TheK6CountsSixAnswersFromZero) {
  const struct {
    answer_list answers;
    // In the row that gives 15, the K6 items hold 4, 4, 3, 4, 3 and 3, so 3 + 3 + 2 + 3 + 2 + 2.
    std::optional<int> k6;
  } cases[] = {
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 24},
      {{5, 1, 5, 1, 1, 5, 5, 1, 1, 1}, 0},   // only items 1, 3, 6 and 7 high
      {{1, 5, 1, 5, 5, 1, 1, 5, 5, 5}, 24},  // only items 2, 4, 5, 8, 9 and 10 high
      {{3, 4, 3, 4, 3, 4, 3, 4, 3, 3}, 15},
      {{7, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 24},  // item 1 is no K6 item
      {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, std::nullopt},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 6}, std::nullopt},
  };
  // An empty optional equals another empty one but not 0, so a refused score cannot pass for a
  // score of zero.
  for (const auto& c : cases) EXPECT_EQ(k6_score(c.answers), c.k6);
}

// The last case shows why only the finished sum may be limited: the four extremes add up to -2,
// and 5 more gives 3. Limiting after each addition would end at int_min + 5.
TEST(Scoring, TotalIsTheSumSaturatedToThirtyTwoBits) {
  const struct {
    answer_list answers;
    std::int32_t total;
  } cases[] = {
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 50},
      {{3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20},
      {{7, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 52},
      {{0, -1, 1, 0, -5, 0, 0, 0, 1, 1}, -3},
      {{int_max, 1, 0, 0, 0, 0, 0, 0, 0, 0}, int_max},
      {{int_max, int_max, int_max, int_max, int_max, int_max, int_max, int_max, int_max, int_max},
       int_max},
      {{int_min, -1, 0, 0, 0, 0, 0, 0, 0, 0}, int_min},
      {{int_min, int_min, int_min, int_min, int_min, int_min, int_min, int_min, int_min, int_min},
       int_min},
      // Partial sums leave the range but the whole does not.
      {{int_max, int_max, int_min, int_min, 5, 0, 0, 0, 0, 0}, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(total_score(c.answers), c.total) << "expected " << c.total;
  }
}

}  // namespace
