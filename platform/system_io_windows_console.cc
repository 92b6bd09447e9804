// The Windows form of the platform's console: what is typed is read as
// UTF-16 and reaches k10 as UTF-8, and what k10 writes reaches the console as
// UTF-16, whatever the console's code page.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "platform/windows_support.h"

void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

namespace {

HANDLE handle_of(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

// A console, not a pipe, a file or the NUL device (which _isatty takes for
// a terminal).
bool is_wide_console(std::FILE* stream) {
  const HANDLE handle = handle_of(stream);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The C runtime would hand the console the UTF-8 bytes to decode, which
// Wine's runtime, and consoles in other code pages, show one byte a letter.
bool write_console(std::FILE* stream, std::string_view text, std::string* reason) {
  // Nothing written through the C runtime may come after what follows.
  std::fflush(stream);
  const std::wstring wide = widened(text);
  const HANDLE console = handle_of(stream);
  std::size_t done = 0;
  while (done < wide.size()) {
    // Older consoles take a few thousand characters a call; a surrogate pair
    // goes whole.
    std::size_t count = std::min<std::size_t>(wide.size() - done, 4096);
    if (done + count < wide.size() && wide[done + count - 1] >= 0xd800 &&
        wide[done + count - 1] <= 0xdbff) {
      --count;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr)) {
      *reason = describe(GetLastError());
      return false;
    }
    if (written == 0) {
      *reason = describe(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

namespace {

// What a console read gave beyond what the caller could take, and whether the
// console's end of input (Ctrl-Z) has been read.
struct console_input {
  std::string pending;
  wchar_t high_surrogate = 0;
  bool ended = false;
};

// Reads the console as UTF-16, whatever its code page, so that every letter
// typed reaches the record as the same UTF-8. Ctrl-Z ends the input, as it
// does for a console read in text mode.
console_input state;

long read_console(HANDLE console, char* buffer, std::size_t size, std::string* reason) {
  while (state.pending.empty() && !state.ended) {
    wchar_t wide[1024];
    std::size_t start = 0;
    if (state.high_surrogate != 0) {
      wide[0] = state.high_surrogate;
      state.high_surrogate = 0;
      start = 1;
    }
    DWORD got = 0;
    if (!ReadConsoleW(console, wide + start, static_cast<DWORD>(1024 - start), &got, nullptr)) {
      *reason = describe(GetLastError());
      return -1;
    }
    std::size_t length = start + got;
    if (got == 0) state.ended = true;
    for (std::size_t i = 0; i < length; ++i) {
      if (wide[i] == 0x1a) {
        length = i;
        state.ended = true;
      }
    }
    if (!state.ended && length > 0 && wide[length - 1] >= 0xd800 && wide[length - 1] <= 0xdbff) {
      state.high_surrogate = wide[--length];
    }
    state.pending = narrowed(std::wstring(wide, length));
  }
  const std::size_t count = std::min(size, state.pending.size());
  state.pending.copy(buffer, count);
  state.pending.erase(0, count);
  return static_cast<long>(count);
}

}  // namespace

bool read_console_again() {
  DWORD mode = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return false;
  }
  state.ended = false;
  state.pending.clear();
  return true;
}

long read_standard_input(char* buffer, std::size_t size, std::string* reason) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    return read_console(input, buffer, size, reason);
  }
  // Piped or redirected input stays bytes, in text mode: CR LF becomes LF, and
  // Ctrl-Z ends it.
  const int got = _read(0, buffer, static_cast<unsigned>(size > 0x10000 ? 0x10000 : size));
  if (got < 0) *reason = system_reason(errno);
  return got;
}
