// An input stream buffer on standard input that remembers why a read failed,
// so that input that cannot be read is reported as such, not taken for input
// that ended.
#ifndef K10_INTERVIEW_CONSOLE_INPUT_H_
#define K10_INTERVIEW_CONSOLE_INPUT_H_

#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

class console_input_buffer : public std::streambuf {
 public:
  console_input_buffer() = default;

  // Empty while every read has succeeded; afterwards, why the first one failed.
  const std::string& failure() const { return failure_; }

 protected:
  // Reads what is ready, waiting only while nothing is: replies typed ahead
  // arrive together, and a prompt is never left waiting behind a full buffer.
  int_type underflow() override;

 private:
  char buffer_[4096];
  std::string failure_;
};

// The one reader of replies, a line at a time, for the interview and k10 void
// alike. A line ends at LF, CR LF or a lone CR: the LF of a CR LF belongs to
// its line end even when it comes with a later read, so that Enter at a
// Windows console, or CR LF piped from a file, ends one line and never leaves
// an empty one behind. A byte-order mark at the very start of the input is
// nothing. What was written is put on the screen before a read that waits.
class console_lines {
 public:
  console_lines(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  enum class piece { byte, line_end, input_end };
  // The next byte of the line at hand into `byte`; `line_end` once the line
  // is over, `input_end` when the input ended first.
  piece next(char* byte);

  // A whole line, without its line end, of which at most `keep` bytes are
  // kept (`too_long` tells that there were more). False at the end of the
  // input when nothing was read.
  bool read_line(std::string* line, std::size_t keep, bool* too_long);

 private:
  std::char_traits<char>::int_type get();
  std::char_traits<char>::int_type get_from_input();
  void skip_byte_order_mark();

  std::istream& in_;
  std::ostream& out_;
  std::string carried_;  // bytes read while looking for a byte-order mark
  bool at_start_ = true;
  bool after_cr_ = false;  // the last line ended at a CR: an LF next is its line end's
  bool ended_ = false;
};

#endif  // K10_INTERVIEW_CONSOLE_INPUT_H_
