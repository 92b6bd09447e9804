#include "app/window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Input as a console gives it: each piece on a read of its own, as typed.
class typed_input : public std::streambuf {
 public:
  explicit typed_input(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  std::size_t reads() const { return next_; }
  // What is typed once the input was read again.
  void type(std::string piece) { pieces_.push_back(std::move(piece)); }

 protected:
  int_type underflow() override {
    if (next_ == pieces_.size()) return traits_type::eof();
    std::string& piece = pieces_[next_++];
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    return traits_type::to_int_type(piece[0]);
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
};

TEST(Window, SaysHowToCloseThenWaitsForTheNextLine) {
  const struct {
    std::vector<std::string> pieces;
    std::size_t read_before;  // pieces the dialogue read before the prompt
    std::string left;         // what is left unread once Enter was taken
  } cases[] = {
      // The last reply's CR LF, whose LF is still unread, then Enter.
      {{"3 1\r\n", "\n", "more\n"}, 1, "more\n"},
      {{"3 1\r\n", "typed at the prompt\n", "more\n"}, 1, "more\n"},
      // Nothing typed ahead.
      {{"\n", "more\n"}, 0, "more\n"},
      // The input ends: there is no Enter to wait for.
      {{"3 1\r\n"}, 1, ""},
      {{}, 0, ""},
  };
  for (const auto& c : cases) {
    typed_input typed(c.pieces);
    std::istream in(&typed);
    std::string dialogue;
    for (std::size_t i = 0; i < c.read_before; ++i) std::getline(in, dialogue, '\r');
    std::ostringstream out;
    wait_for_enter(out, in);
    EXPECT_EQ(out.str(), "\nPress Enter to close this window.");
    std::string left;
    for (char ch; in.get(ch);) left += ch;
    EXPECT_EQ(left, c.left) << c.pieces.size();
  }
}

// Input that ended before the prompt (Ctrl-Z in the window) is read once
// more, for an Enter of its own, when the window can be read again; input
// that has not ended is never asked for again.
TEST(Window, AfterTheEndOfInputWaitsForAnEnterOfItsOwn) {
  const struct {
    std::vector<std::string> pieces;
    bool can_read_again;
    bool asked;        // whether the window was asked to be read again
    std::string left;  // what is left unread once Enter was taken
  } cases[] = {
      {{"Ann\r\n"}, true, true, "more\n"},
      {{"Ann\r\n"}, false, true, ""},
      {{"Ann\r\n", "\n", "typed\n"}, true, false, "typed\n"},
  };
  for (const auto& c : cases) {
    typed_input typed(c.pieces);
    std::istream in(&typed);
    std::string dialogue;
    std::getline(in, dialogue, '\r');
    bool asked = false;
    std::ostringstream out;
    wait_for_enter(out, in, [&] {
      asked = true;
      if (!c.can_read_again) return false;
      typed.type("\n");
      typed.type("more\n");
      return true;
    });
    EXPECT_EQ(asked, c.asked) << c.pieces.size();
    std::string left;
    for (char ch; in.get(ch);) left += ch;
    EXPECT_EQ(left, c.left) << c.pieces.size();
  }
}

}  // namespace
