#include "interview/console_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands its text over one byte a read, with nothing more ready in between:
// as a console or a pipe may give a CR and its LF in two reads.
class trickle_buffer : public std::streambuf {
 public:
  explicit trickle_buffer(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (at_ == text_.size()) return traits_type::eof();
    byte_ = text_[at_++];
    setg(&byte_, &byte_, &byte_ + 1);
    return traits_type::to_int_type(byte_);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  char byte_ = 0;
};

std::vector<std::string> lines_of(std::istream& in) {
  std::ostringstream out;
  console_lines lines(in, out);
  std::vector<std::string> read;
  std::string line;
  bool too_long = false;
  while (lines.read_line(&line, 8, &too_long)) read.push_back(too_long ? line + "..." : line);
  return read;
}

// Every desk's line ends are one line end each, read at once or a byte at a
// time; a byte-order mark at the start is nothing, and blank lines stay lines.
TEST(ConsoleLines, EveryLineEndIsOneLineEnd) {
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "Ann\nLee\n\n1\n", {"Ann", "Lee", "", "1"}},
      {"CR LF", "Ann\r\nLee\r\n\r\n1\r\n", {"Ann", "Lee", "", "1"}},
      {"a lone CR", "Ann\rLee\r\r1\r", {"Ann", "Lee", "", "1"}},
      {"CR CR LF", "Ann\r\r\nLee\n", {"Ann", "", "Lee"}},
      {"no last line end", "Ann\r\nLee", {"Ann", "Lee"}},
      {"a byte-order mark", "\xef\xbb\xbfyes \r\n", {"yes "}},
      {"part of a byte-order mark", "\xef\xbbyes\n", {"\xef\xbbyes"}},
      {"a long line", "0123456789\r\nyes\r\n", {"01234567...", "yes"}},
  };
  for (const auto& c : cases) {
    std::istringstream whole(c.input);
    EXPECT_EQ(lines_of(whole), c.lines) << c.what;
    trickle_buffer trickle(c.input);
    std::istream bytewise(&trickle);
    EXPECT_EQ(lines_of(bytewise), c.lines) << c.what << ", a byte a read";
  }
}

}  // namespace
