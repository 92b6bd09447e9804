#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, OnlyPrintableUtf8ReachesTheTerminal) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Ann", "Ann"},
      {"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80", "Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\x1b[2J\x1b[31mEve", "?[2J?[31mEve"},     // C0: escape sequences
      {std::string("a\0b\tc\x7f", 6), "a?b?c?"},  // NUL, tab, DEL
      {"B\x7fob", "B?ob"},                        // DEL amid printable ASCII
      {"Nel\xc2\x85", "Nel?"},                    // C1: NEL
      {"\xc2\x9b"
       "31m",
       "?31m"},           // C1: CSI
      {"\xc2\x9f", "?"},  // U+009F, the last of the C1 range
      {"\xe2\x80\xae"
       "43",
       "?43"},                               // U+202E, a right-to-left override
      {"\xe2\x80\x8e\xe2\x80\x8f", "??"},    // U+200E and U+200F, the marks
      {"\xe2\x81\xa6x\xe2\x81\xa9", "?x?"},  // U+2066 to U+2069, the isolates
      {"\xe2\x80\xaa\xe2\x80\xad", "??"},    // U+202A and U+202D, embedding and override
      {"\xd8\x9c"
       "1",
       "?1"},                            // U+061C, the Arabic letter mark
      {"\xe2\x80\x8d", "\xe2\x80\x8d"},  // U+200D, a joiner that scripts need
      {"\xc2\xa0", "\xc2\xa0"},          // U+00A0, just past the C1 range
      {"X\xffY", "X?Y"},                 // never part of UTF-8
      {"\x80", "?"},                     // a lone continuation byte
      {"\xc3", "?"},                     // cut short
      {"\xc0\xae", "??"},                // an overlong "."
      {"\xed\xa0\x80", "???"},           // a surrogate
      {"\xf4\x90\x80\x80", "????"},      // past U+10FFFF
      {"\xe2\x82", "??"},                // a three-byte sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.text;
}

}  // namespace
