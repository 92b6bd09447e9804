// Reading the voids file back, line by line, with the stretches of lines that
// hold no mark.
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "record/void_file.h"
#include "text/utf8.h"

namespace {

// A line longer than this holds no mark: the longest mark is far shorter.
constexpr std::size_t max_line_size = std::size_t{1} << 16;

// Hands each line of the voids file to its reader, and tells where a stretch
// of lines that hold no mark starts and ends.
class void_lines {
 public:
  void_lines(const std::function<void(const void_mark&)>& mark,
             const std::function<void(std::uint64_t, std::uint64_t)>& damaged)
      : mark_(mark), damaged_(damaged) {}

  void take(std::string_view bytes) {
    const std::uint64_t block_start = seen_;
    seen_ += bytes.size();
    std::uint64_t at = block_start;
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (line_.size() + piece.size() <= max_line_size) {
        line_.append(piece);
      } else {
        too_long_ = true;
      }
      if (end == std::string_view::npos) return;
      end_line();
      at += end + 1;
      line_start_ = at;
      bytes.remove_prefix(end + 1);
    }
  }

  // True when the bytes read end inside a line.
  bool cut_short() const { return !line_.empty() || too_long_; }
  // Where the line at hand starts in the file.
  std::uint64_t line_start() const { return line_start_; }
  // Forgets the line at hand, to read it again from its start.
  void drop_line() {
    line_.clear();
    too_long_ = false;
    seen_ = line_start_;
  }

  // A last line without its line end was cut short: it is no mark, however
  // it reads, as every mark is written whole with its line end.
  void finish() {
    unterminated_ = true;
    if (!line_.empty() || too_long_) end_line();
    end_damage();
  }

 private:
  void end_line() {
    ++number_;
    std::string_view line = line_;
    if (number_ == 1 && line.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) {
      line.remove_prefix(utf8_byte_order_mark.size());
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!too_long_ && line.find_first_not_of(" \t") == std::string_view::npos) {
      line_.clear();
      return;
    }
    void_mark mark;
    if (!too_long_ && !unterminated_ && parse_void_mark(line, &mark)) {
      end_damage();
      mark.line = number_;
      mark_(mark);
    } else {
      if (first_damaged_ == 0) first_damaged_ = number_;
      last_damaged_ = number_;
    }
    line_.clear();
    too_long_ = false;
  }

  void end_damage() {
    if (first_damaged_ != 0) damaged_(first_damaged_, last_damaged_);
    first_damaged_ = 0;
  }

  const std::function<void(const void_mark&)>& mark_;
  const std::function<void(std::uint64_t, std::uint64_t)>& damaged_;
  std::string line_;
  bool too_long_ = false;
  bool unterminated_ = false;
  std::uint64_t seen_ = 0;        // bytes taken
  std::uint64_t line_start_ = 0;  // where the line at hand starts
  std::uint64_t number_ = 0;
  std::uint64_t first_damaged_ = 0;
  std::uint64_t last_damaged_ = 0;
};

// Reads the rest of `file` into `lines`; false, with the reason, on an error.
bool read_rest(std::FILE* file, void_lines* lines, std::string* err) {
  std::vector<char> block(std::size_t{1} << 16);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(block.data(), 1, block.size(), file);
    lines->take(std::string_view(block.data(), got));
    if (got == block.size()) continue;
    if (!std::ferror(file)) return true;
    *err = system_reason(errno != 0 ? errno : EIO);
    return false;
  }
}

}  // namespace

bool read_void_marks(std::FILE* file, const std::function<void(const void_mark&)>& mark,
                     const std::function<void(std::uint64_t, std::uint64_t)>& damaged,
                     std::string* err) {
  void_lines lines(mark, damaged);
  if (!read_rest(file, &lines, err)) return false;
  // A last line cut short may be a mark that another run is appending: once
  // it lets go of the lock, the line is whole or cut short for good.
  if (lines.cut_short() && lines.line_start() <= static_cast<std::uint64_t>(LONG_MAX) &&
      take_shared_lock(file)) {
    bool read = true;
    if (std::fseek(file, static_cast<long>(lines.line_start()), SEEK_SET) == 0) {
      lines.drop_line();
      read = read_rest(file, &lines, err);
    }
    end_shared_lock(file);
    if (!read) return false;
  }
  lines.finish();
  return true;
}

bool starts_as_utf16(std::FILE* file) {
  char head[2] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  const std::string_view start(head, got);
  return start == "\xff\xfe" || start == "\xfe\xff";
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
