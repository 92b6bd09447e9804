/*
 * Turns standard input into reply lines, whichever line end they use. Bytes pass from the stream
 * buffer through get to next, which folds LF, CR LF and CR into one line end, and read_line
 * gathers them. The object remembers carried bytes, a pending CR and the end of input between
 * calls.
 */
#include "interview/console_input.h"

#include "platform/system_io.h"
#include "questionnaire/assessment.h"
#include "text/utf8.h"

console_input_buffer::int_type console_input_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!failure_.empty()) return traits_type::eof();
  const long got = read_standard_input(buffer_, sizeof buffer_, &failure_);
  if (got <= 0) {
    // An empty failure_ means success, so an error without a text still needs one.
    if (got < 0 && failure_.empty()) failure_ = "unknown error";
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}

using traits = std::char_traits<char>;

traits::int_type console_lines::get_from_input() {
  if (ended_) return traits::eof();
  std::streambuf* buf = in_.rdbuf();
  // Replies already buffered need no wait, so the prompt is flushed only when a read may block.
  if (buf->in_avail() <= 0) out_.flush();
  const traits::int_type c = buf->sbumpc();
  if (traits::eq_int_type(c, traits::eof())) ended_ = true;
  return c;
}

// Skips a byte-order mark at the very start of the input, as an editor may
// leave before the first reply of a saved file.
void console_lines::skip_byte_order_mark() {
  at_start_ = false;
  for (const char expected : utf8_byte_order_mark) {
    const traits::int_type c = get_from_input();
    if (traits::eq_int_type(c, traits::eof())) break;
    carried_.push_back(traits::to_char_type(c));
    // A mismatch keeps what was read: EF BB 'y' stays in carried_ for get to hand out.
    if (carried_.back() != expected) return;
  }
  if (carried_ == utf8_byte_order_mark) carried_.clear();
}

traits::int_type console_lines::get() {
  if (at_start_) skip_byte_order_mark();
  if (!carried_.empty()) {
    const char c = carried_.front();
    carried_.erase(0, 1);
    return traits::to_int_type(c);
  }
  return get_from_input();
}

console_lines::piece console_lines::next(char* byte) {
  for (;;) {
    const traits::int_type c = get();
    if (traits::eq_int_type(c, traits::eof())) return piece::input_end;
    const char ch = traits::to_char_type(c);
    // A CR ends its line at once; its LF is dropped on the following call, without waiting for it
    // here.
    const bool lf_of_cr_lf = after_cr_ && ch == '\n';
    after_cr_ = false;
    if (lf_of_cr_lf) continue;
    if (is_line_end(ch)) {
      after_cr_ = ch == '\r';
      return piece::line_end;
    }
    *byte = ch;
    return piece::byte;
  }
}

bool console_lines::read_line(std::string* line, std::size_t keep, bool* too_long) {
  line->clear();
  *too_long = false;
  for (;;) {
    char byte = 0;
    switch (next(&byte)) {
      case piece::input_end:
        return !line->empty() || *too_long;
      case piece::line_end:
        return true;
      case piece::byte:
        break;
    }
    // Bytes past the limit are still consumed, so they never become the next reply: with keep 8,
    // "0123456789" gives "01234567".
    if (line->size() < keep) {
      line->push_back(byte);
    } else {
      *too_long = true;
    }
  }
}
