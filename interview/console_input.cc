/*
 * Refills the buffer once it is used up. After a failed read no other is tried, while after a
 * plain end the next call reads again.
 */
#include "interview/console_input.h"

#include "platform/system_io.h"

console_input_buffer::int_type console_input_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!failure_.empty()) return traits_type::eof();
  const long got = read_standard_input(buffer_, sizeof buffer_, &failure_);
  if (got <= 0) {
    if (got < 0 && failure_.empty()) failure_ = "unknown error";
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}
