#include "report/model/dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A file's dates decide the order only when they all point one way.
TEST(DateReading, TheFileShowsAnOrderOnlyWhenItsDatesAgree) {
  constexpr auto dmy = date_order::day_first;
  constexpr auto mdy = date_order::month_first;
  const struct {
    std::vector<const char*> dates;
    std::optional<date_order> given;
    std::optional<date_order> order;
    bool undecided;
  } cases[] = {
      {{"13/12/2026", "05/01/2026"}, std::nullopt, dmy, false},
      {{"12/13/2026", "05/01/2026"}, std::nullopt, mdy, false},
      {{"13/12/2026", "12/13/2026"}, std::nullopt, std::nullopt, true},  // both orders
      {{"05/01/2026"}, std::nullopt, std::nullopt, true},
      {{"2026-12-13", "today"}, std::nullopt, std::nullopt, false},  // none needs one
      {{"13/12/2026", "12/13/2026"}, mdy, mdy, false},               // given wins
      // One date typed the other way, or no day at all, turns nothing.
      {{"13/12/2026", "14/12/2026", "06/15/2025"}, std::nullopt, dmy, false},
      {{"13/12/2026", "12/40/2026", "40/12/2026"}, std::nullopt, dmy, false},
  };
  for (const auto& c : cases) {
    date_reading dates(c.given);
    for (const char* date : c.dates) dates.see(date);
    EXPECT_EQ(dates.order(), c.order) << c.dates.front();
    EXPECT_EQ(dates.undecided(), c.undecided) << c.dates.front();
  }
}

}  // namespace
