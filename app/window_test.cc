#include "app/window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Window, WaitsOnlyInAWindowOfItsOwnThatShowsTheResult) {
  const struct {
    run_ending ending;
    bool waits;
  } cases[] = {
      // A double-click: the interview, a report or an error shown in the window.
      {{true, true, false}, true},
      // The page opened whole in the browser: nothing left to read.
      {{true, true, true}, false},
      // A command prompt or a script shares the console, which stays.
      {{false, true, false}, false},
      {{false, true, true}, false},
      // Input or output piped or redirected: no one at the window to press Enter.
      {{true, false, false}, false},
      {{false, false, false}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waits_for_enter(c.ending), c.waits)
        << c.ending.console_owned_alone << c.ending.at_console << c.ending.page_shown;
  }
}

TEST(Window, SaysHowToCloseThenTakesOneLine) {
  for (const char* typed : {"\nmore\n", "anything\nmore\n", "", "no line end"}) {
    std::istringstream in(typed);
    std::ostringstream out;
    wait_for_enter(out, in);
    EXPECT_EQ(out.str(), "Press Enter to close this window.");
    const std::string typed_text = typed;
    if (typed_text.find('\n') != std::string::npos) {
      std::string rest;
      std::getline(in, rest);
      EXPECT_EQ(rest, "more") << typed;
    } else {
      EXPECT_TRUE(in.eof()) << typed;
    }
  }
}

}  // namespace
