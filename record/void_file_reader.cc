// Reading the voids file back: the file read whole, then its lines parsed in
// one loop, with the stretches of lines that hold no mark.
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "record/void_file.h"
#include "text/utf8.h"

namespace {

// A line longer than this holds no mark: the longest mark is far shorter.
constexpr std::size_t max_line_size = std::size_t{1} << 16;

// Appends the rest of `file` to `bytes`; false, with the reason, on an error.
bool read_rest(std::FILE* file, std::string* bytes, std::string* err) {
  char block[1 << 14];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    bytes->append(block, got);
    if (got == sizeof block) continue;
    if (!std::ferror(file)) return true;
    *err = system_reason(errno != 0 ? errno : EIO);
    return false;
  }
}

// Hands each mark of `bytes` to `mark`, and each stretch of lines that hold
// none to `damaged`. Blank lines are nothing, and end no stretch.
void take_lines(std::string_view bytes, const std::function<void(const void_mark&)>& mark,
                const std::function<void(std::uint64_t, std::uint64_t)>& damaged) {
  std::uint64_t number = 0;
  std::uint64_t first_damaged = 0;
  std::uint64_t last_damaged = 0;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // A last line without its line end was cut short: it is no mark, however
    // it reads, as every mark is written whole with its line end.
    const bool whole = end != std::string_view::npos;
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(whole ? end + 1 : bytes.size());
    ++number;
    const bool too_long = line.size() > max_line_size;
    if (number == 1 && line.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) {
      line.remove_prefix(utf8_byte_order_mark.size());
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!too_long && line.find_first_not_of(" \t") == std::string_view::npos) continue;
    void_mark taken;
    if (!too_long && whole && parse_void_mark(line, &taken)) {
      if (first_damaged != 0) damaged(first_damaged, last_damaged);
      first_damaged = 0;
      taken.line = number;
      mark(taken);
      continue;
    }
    if (first_damaged == 0) first_damaged = number;
    last_damaged = number;
  }
  if (first_damaged != 0) damaged(first_damaged, last_damaged);
}

}  // namespace

bool read_void_marks(std::FILE* file, const std::function<void(const void_mark&)>& mark,
                     const std::function<void(std::uint64_t, std::uint64_t)>& damaged,
                     std::string* err) {
  std::string bytes;
  if (!read_rest(file, &bytes, err)) return false;
  // A last line cut short may be a mark that another run is appending: once
  // it lets go of the lock, the line is whole or cut short for good. So that
  // line alone is read again under the lock.
  const std::size_t last_line = bytes.rfind('\n') + 1;  // 0 when there is no line end
  if (last_line < bytes.size() && last_line <= static_cast<std::size_t>(LONG_MAX) &&
      take_shared_lock(file)) {
    bool read = true;
    if (std::fseek(file, static_cast<long>(last_line), SEEK_SET) == 0) {
      bytes.resize(last_line);
      read = read_rest(file, &bytes, err);
    }
    end_shared_lock(file);
    if (!read) return false;
  }
  take_lines(bytes, mark, damaged);
  return true;
}

bool starts_as_utf16(std::FILE* file) {
  char head[utf16_sample_size];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  return is_utf16(std::string_view(head, got));
}

bool voids_file_missing(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(std::filesystem::u8path(path), error);
  return status.type() == std::filesystem::file_type::not_found;
}

bool holds_marks(const std::string& path) {
  std::string reason;
  std::FILE* file = open_for_reading(path, false, &reason);
  if (file == nullptr) return false;
  // The longest mark is far shorter than a block; a record's first line is
  // no mark.
  std::vector<char> block(max_line_size);
  const std::size_t got = std::fread(block.data(), 1, block.size(), file);
  std::fclose(file);
  std::string_view head(block.data(), got);
  if (head.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) {
    head.remove_prefix(utf8_byte_order_mark.size());
  }
  for (;;) {
    const std::size_t end = head.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      void_mark mark;
      return parse_void_mark(line, &mark);
    }
    head.remove_prefix(end + 1);
  }
}
