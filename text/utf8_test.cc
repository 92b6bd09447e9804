#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A console writes whole characters: the bytes of one cut off at the end of a
// write wait, and everything else goes at once.
TEST(Utf8, WholeCharactersLeaveOutOnlyACharacterStillToCome) {
  const struct {
    std::string text;
    std::size_t whole;
  } cases[] = {
      {"", 0},
      {"Ann", 3},
      {"Zo\xc3\xab", 4},                           // ë whole
      {"Zo\xc3", 2},                               // ë's first byte
      {"\xc5\x81ukasz \xd0\x97\xd0\xbe\xd1", 12},  // Łukasz Зо and я's first byte
      {"\xe2\x82\xac", 3},                         // € whole
      {"5\xe2\x82", 1},                            // € without its last byte
      {"5\xe2", 1},                                // € with its first byte alone
      {"\xf0\x9f\x98\x80", 4},                     // an emoji whole
      {"a\xf0\x9f\x98", 1},                        // an emoji without its last byte
      {"a\xf0", 1},
      {"\x80\x80", 2},           // continuation bytes with no lead: nothing to wait for
      {"a\x80\x80\x80\x80", 5},  // more continuation bytes than any sequence holds
      {"a\xc3\xab\xab", 4},      // a stray continuation byte after a whole ë
      {"a\xff", 2},              // a byte that never starts a sequence
      {"a\xc0", 2},              // nor does an overlong lead
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_characters_length(c.text), c.whole) << testing::PrintToString(c.text);
  }
}

}  // namespace
