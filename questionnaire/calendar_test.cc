#include "questionnaire/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Calendar, DatesReadAsDaysInTheOrderGiven) {
  constexpr auto dmy = date_order::day_first;
  constexpr auto mdy = date_order::month_first;
  const struct {
    const char* text;
    std::optional<date_order> order;
    const char* iso;  // empty: no day
  } cases[] = {
      {"13/12/2026", dmy, "2026-12-13"},
      {"13/12/2026", mdy, ""},  // no thirteenth month
      {"05/01/2026", dmy, "2026-01-05"},
      {"05/01/2026", mdy, "2026-05-01"},
      {"05/01/2026", std::nullopt, ""},  // needs an order
      {"2026-12-13", std::nullopt, "2026-12-13"},
      {"2026-12-13", mdy, "2026-12-13"},  // year first reads one way only
      {"2026-13-12", std::nullopt, ""},
      {"1.2.26", dmy, "2026-02-01"},
      {"29/2/2024", dmy, "2024-02-29"},
      {"29/2/2026", dmy, ""},
      {"29/2/2000", dmy, "2000-02-29"},
      {"29/2/1900", dmy, ""},
      {"1/1/1899", dmy, ""},
      {"1/1/123", dmy, ""},
      {"0/12/2026", dmy, ""},  // no day 0
      {"12/0/2026", dmy, ""},  // no month 0
      {"0/0/0", dmy, ""},
      {"2026-00-10", std::nullopt, ""},
      {"01/10-2026", dmy, ""},  // separators differ
      {"today", dmy, ""},
      {"", dmy, ""},
  };
  for (const auto& c : cases) {
    const std::optional<calendar_day> day = day_of(c.text, c.order);
    EXPECT_EQ(day ? day->iso() : std::string(), c.iso) << c.text;
  }
}

// What the interview takes as a date: a day in at least one reading.
TEST(Calendar, TheInterviewTakesDatesThatNameADay) {
  for (const char* date : {"13/12/2026", "12/13/2026", "1.2.26", "2026-12-13", "29-2-2024"}) {
    EXPECT_TRUE(is_date(date)) << date;
  }
  for (const char* date : {"0/12/2026", "12/0/2026", "32/01/2026", "13/13/2026", "31/02/2026",
                           "2026-12-00", "13/12/2100", "13/12", "13/12/2026/1", "13 12 2026"}) {
    EXPECT_FALSE(is_date(date)) << date;
  }
}

// Only a date that is a day in exactly one reading shows the order.
TEST(Calendar, DatesShowTheirOrderWhenOnlyOneReadingIsADay) {
  const struct {
    const char* text;
    bool day_first, month_first, needs_order;
  } cases[] = {
      {"13/12/2026", true, false, true},   {"12/13/2026", false, true, true},
      {"30/01/2026", true, false, true},   {"05/01/2026", false, false, true},
      {"2026-12-13", false, false, false}, {"today", false, false, false},
      {"13/13/2026", false, false, false},  // no day either way
      {"32/01/2026", false, false, false},  // no day either way
      {"02/30/2026", false, false, false},  // 30 February, or a thirtieth month
  };
  for (const auto& c : cases) {
    const order_evidence evidence = evidence_of(c.text);
    EXPECT_EQ(evidence.day_first, c.day_first) << c.text;
    EXPECT_EQ(evidence.month_first, c.month_first) << c.text;
    EXPECT_EQ(evidence.needs_order, c.needs_order) << c.text;
  }
}

// A reading later than the latest day an assessment can be dated tells
// nothing: early in a month only the other reading can be meant.
TEST(Calendar, AReadingYetToComeShowsNoOrder) {
  const calendar_day latest = latest_assessment_day({2027, 1, 3});
  EXPECT_EQ(latest, (calendar_day{2027, 1, 4}));
  const struct {
    const char* text;
    bool day_first, month_first, needs_order;
  } cases[] = {
      {"03/01/2027", true, false, true},   // 1 March 2027 is yet to come
      {"01/03/2027", false, true, true},   // and so is 1 March read day first
      {"04/01/2027", true, false, true},   // tomorrow, for a clinic a time zone ahead
      {"01/05/2027", false, false, true},  // both readings yet to come
      {"05/01/2026", false, false, true},  // both readings past
      {"13/12/2026", true, false, true},
  };
  for (const auto& c : cases) {
    const order_evidence evidence = evidence_of(c.text, latest);
    EXPECT_EQ(evidence.day_first, c.day_first) << c.text;
    EXPECT_EQ(evidence.month_first, c.month_first) << c.text;
    EXPECT_EQ(evidence.needs_order, c.needs_order) << c.text;
  }
}

TEST(Calendar, DaysAreNumberedWithoutGaps) {
  EXPECT_EQ((calendar_day{1970, 1, 1}.serial()), 0);
  EXPECT_EQ((calendar_day{2024, 3, 1}.serial() - calendar_day{2024, 2, 28}.serial()), 2);
  EXPECT_EQ((calendar_day{2027, 1, 1}.serial() - calendar_day{2026, 1, 1}.serial()), 365);
  EXPECT_EQ((calendar_day{1900, 3, 1}.serial() - calendar_day{1900, 2, 28}.serial()), 1);
}

}  // namespace
