/*
 * Passes each write straight to the C stream, setting up no buffer of its own. After the first
 * failure, later writes and flushes fail at once, so its reason stays.
 */
#include "interview/console_output.h"

#include <cerrno>

#include "platform/system_reason.h"

void console_output_buffer::fail() {
  if (!failure_.empty()) return;
  error_number_ = errno;
  failure_ = system_reason(errno);
}

console_output_buffer::int_type console_output_buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize console_output_buffer::xsputn(const char* text, std::streamsize count) {
  if (!failure_.empty()) return 0;
  // Cleared so that a failure which sets no errno is not given an older error's reason.
  errno = 0;
  const std::size_t size = static_cast<std::size_t>(count);
  if (std::fwrite(text, 1, size, file_) != size) {
    fail();
    return 0;
  }
  return count;
}

int console_output_buffer::sync() {
  if (!failure_.empty()) return -1;
  errno = 0;
  if (std::fflush(file_) != 0) {
    fail();
    return -1;
  }
  return 0;
}
