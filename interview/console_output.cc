/*
 * Passes output to a C stream, or, for a wide console, to write_console. No buffer area is set up,
 * so single characters reach overflow, which sends them through xsputn like longer text. Once
 * failure_ is set, xsputn and sync refuse at once, without touching the stream again.
 */
#include "interview/console_output.h"

#include <cerrno>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "text/utf8.h"

console_output_buffer::console_output_buffer(std::FILE* file)
    : file_(file), console_(is_wide_console(file)) {}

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

// A console takes characters, not bytes: one cut off at the end of a write
// waits for the rest.
bool console_output_buffer::write_to_console(const char* text, std::size_t size) {
  // Joined to what the last write left over: of a three-byte character cut after two bytes, those
  // two wait here and go out with the third.
  cut_off_.append(text, size);
  const std::size_t whole = whole_characters_length(cut_off_);
  std::string reason;
  if (!write_console(file_, std::string_view(cut_off_).substr(0, whole), &reason)) {
    failure_ = reason;
    return false;
  }
  cut_off_.erase(0, whole);
  return true;
}

std::streamsize console_output_buffer::xsputn(const char* text, std::streamsize count) {
  if (!failure_.empty()) return 0;
  // Cleared so that fail() cannot report a value left by an earlier call.
  errno = 0;
  const std::size_t size = static_cast<std::size_t>(count);
  if (console_) return write_to_console(text, size) ? count : 0;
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
