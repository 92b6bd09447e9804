#include "report/reading/pseudonyms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Ids made once for each pair of the reading's numbers are the ids of the
// names themselves: the same pair gives the same id however often it comes,
// and pairs that share numbers in another order, or in other places of a
// 32-bit number, are other clients.
TEST(Pseudonyms, EachPairOfNumbersHasTheIdOfItsNames) {
  struct numbered {
    std::uint32_t first, last;
    std::string first_name, last_name;
  };
  // The numbers name one text each, as in the reading: 0 Kim, 1 Ann, 2 Lee,
  // 3 Ray, 7 Ng, 0x10000 Bo, 0xffffffff Zoë.
  const std::vector<numbered> names = {
      {1, 2, "Ann", "Lee"}, {2, 1, "Lee", "Ann"},         {1, 3, "Ann", "Ray"},
      {3, 1, "Ray", "Ann"}, {0, 0x10000, "Kim", "Bo"},    {0x10000, 0, "Bo", "Kim"},
      {1, 0, "Ann", "Kim"}, {0xffffffff, 7, "Zoë", "Ng"}, {7, 0xffffffff, "Ng", "Zoë"},
  };
  pseudonyms ids(std::string(32, 'k'));
  for (int pass = 0; pass < 2; ++pass) {
    for (const numbered& n : names) {
      const std::string expected = ids.id_of(n.first_name, n.last_name);
      ASSERT_EQ(expected.size(), client_id_digits);
      EXPECT_EQ(ids.id_of(n.first, n.last, n.first_name, n.last_name), expected)
          << n.first_name << " " << n.last_name << ", pass " << pass;
    }
  }
}

}  // namespace
