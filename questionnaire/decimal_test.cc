/*
 * Runs read_int32 over a table of texts and checks how many bytes it consumed, whether the number
 * fits in 32 bits and, only when it fits, its value.
 */
#include "questionnaire/decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimal, ReadsA32BitNumberAndSaysWhereItStops) {
  const struct {
    const char* text;
    bool plus_allowed;
    // Counts the bytes read even when no value results: "2147483648" gives 10 and a lone "-" gives
    // 1, both with fits false.
    std::size_t size;
    bool fits;
    std::int32_t value;
  } cases[] = {
      {"0", false, 1, true, 0},
      {"07)", false, 2, true, 7},
      {"-3\n", false, 2, true, -3},
      {"+3", true, 2, true, 3},
      {"+3", false, 0, false, 0},
      {"2147483647", false, 10, true, 2147483647},
      {"2147483648", false, 10, false, 0},
      {"-2147483648", false, 11, true, -2147483647 - 1},
      {"-2147483649", false, 11, false, 0},
      {"99999999999999999999999", false, 23, false, 0},
      {"", false, 0, false, 0},
      {"-", false, 1, false, 0},
      {"x1", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    const int32_read read = read_int32(c.text, c.plus_allowed);
    EXPECT_EQ(read.size, c.size) << c.text;
    EXPECT_EQ(read.fits, c.fits) << c.text;
    if (c.fits) {
      EXPECT_EQ(read.value, c.value) << c.text;
    }
  }
}

}  // namespace
