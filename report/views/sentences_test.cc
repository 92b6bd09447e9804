#include "report/views/sentences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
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

const calendar_day new_year{2026, 1, 1};
const calendar_day year_end{2026, 12, 31};

// The attention list's heading of a caseload of `named` clients and
// `unnamed` records with no name, `flagged` of them needing attention.
std::string heading(std::size_t named, std::size_t unnamed, std::size_t flagged,
                    std::uint64_t ended, std::uint64_t not_judged, std::size_t lost = 0,
                    std::size_t closure = 0) {
  caseload shown;
  shown.rows.resize(named + unnamed);
  shown.unnamed = unnamed;
  for (std::size_t i = 0; i < flagged; ++i) shown.call.push_back(i);
  shown.lost.resize(lost);
  shown.closure.resize(closure);
  shown.ended = ended;
  shown.not_judged = not_judged;
  return attention_heading(shown);
}

// The sentence of the episodes no change judges: `single` of them, `severe`
// of those severe.
std::string unjudged(std::uint64_t single, std::uint64_t severe) {
  caseload shown;
  shown.summary.single = single;
  shown.summary.single_severe = severe;
  return unjudged_text(shown);
}

// The outcomes' heading of `episodes` followed, in the period asked for.
std::string outcomes(std::uint64_t episodes, std::optional<calendar_day> from,
                     std::optional<calendar_day> to) {
  caseload shown;
  shown.summary.followed = episodes;
  shown.from = from;
  shown.to = to;
  return outcomes_text(shown);
}

// What follows "No records for NAME in FILE" when `outside` of the client's
// records lie outside the period asked for.
std::string outside(std::optional<calendar_day> from, std::optional<calendar_day> to,
                    std::uint64_t outside) {
  client_history history;
  history.from = from;
  history.to = to;
  history.outside_period = outside;
  return outside_period_text(history);
}

// The sentences that count: "none" only when every client was judged and
// none needs attention, a count of zero with the plural, no clause about
// nothing, and the period the outcomes count by, whichever end of it is given.
TEST(Sentences, SayWhatTheyCountExactly) {
  struct sentence_case {
    const char* what;
    std::string made;
    std::string expected;
  };
  const sentence_case cases[] = {
      {"every client judged, none flagged", heading(2, 0, 0, 0, 0),
       "Call: none of 2 clients; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 0"},
      {"none flagged, one not judged", heading(2, 0, 0, 0, 1),
       "Call: 0 of 2 clients; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 0; "
       "1 not judged by date"},
      {"none flagged, every client not judged", heading(2, 0, 0, 0, 2),
       "Call: 0 of 2 clients; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 0; "
       "2 not judged by date"},
      {"one flagged, one ended, one not judged", heading(3, 0, 1, 1, 1),
       "Call: 1 of 3 clients; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 1; "
       "1 not judged by date"},
      {"one client", heading(1, 0, 0, 0, 0),
       "Call: none of 1 client; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 0"},
      {"only records with no name: no client", heading(0, 2, 0, 0, 0),
       "Call: none of 0 clients; lost to follow-up while distressed: 0; to review for closure: 0; "
       "ended well: 0"},
      {"each list counted", heading(9, 0, 2, 3, 0, 4, 1),
       "Call: 2 of 9 clients; lost to follow-up while distressed: 4; to review for closure: 1; "
       "ended well: 3"},
      {"no episode of one assessment", unjudged(0, 0), ""},
      {"one, not severe", unjudged(1, 0),
       "1 episode of care has one assessment, so no change could judge it."},
      {"one, severe", unjudged(1, 1),
       "1 episode of care has one assessment, so no change could judge it; it is severe."},
      {"several", unjudged(21, 10),
       "21 episodes of care have one assessment, so no change could judge them: 10 of them "
       "severe."},
      {"outcomes, no period", outcomes(3, std::nullopt, std::nullopt),
       "of 3 episodes of care with two assessments or more"},
      {"outcomes, one episode", outcomes(1, std::nullopt, std::nullopt),
       "of 1 episode of care with two assessments or more"},
      {"outcomes, --from and --to", outcomes(3, new_year, year_end),
       "of 3 episodes of care with two assessments or more, of those whose latest assessment is "
       "from 2026-01-01 to 2026-12-31"},
      {"outcomes, --from alone", outcomes(3, new_year, std::nullopt),
       "of 3 episodes of care with two assessments or more, of those whose latest assessment is "
       "from 2026-01-01 on"},
      {"outcomes, --to alone", outcomes(3, std::nullopt, year_end),
       "of 3 episodes of care with two assessments or more, of those whose latest assessment is "
       "up to 2026-12-31"},
      {"no outcomes, --to alone", outcomes(0, std::nullopt, year_end),
       "no episode of care has two assessments or more, of those whose latest assessment is up "
       "to 2026-12-31"},
      {"no period", outside(std::nullopt, std::nullopt, 0), ""},
      {"no record outside the period", outside(new_year, std::nullopt, 0), " from 2026-01-01 on"},
      {"one record outside the period", outside(new_year, year_end, 1),
       " from 2026-01-01 to 2026-12-31; 1 record lies outside that period"},
      {"two records outside the period", outside(std::nullopt, year_end, 2),
       " up to 2026-12-31; 2 records lie outside that period"},
  };
  for (const sentence_case& c : cases) EXPECT_EQ(c.made, c.expected) << c.what;
}

}  // namespace
