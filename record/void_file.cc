#include "record/void_file.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/account.h"
#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "questionnaire/decimal.h"
#include "record/append_whole.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view void_word = "void";
constexpr std::string_view withdraw_word = "withdraw";
constexpr char separator = '\t';
constexpr std::size_t field_count = 9;
// A line longer than this holds no mark: the longest mark is far shorter.
constexpr std::size_t max_line_size = std::size_t{1} << 16;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

std::int64_t seconds_of(const std::tm& parts) {
  return days_from_civil(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                         static_cast<unsigned>(parts.tm_mday)) *
             86400 +
         parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

void append_two_digits(std::string* out, int value) {
  out->push_back(static_cast<char>('0' + value / 10 % 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

// A field of a mark: a backslash, a tab, a line end or another control
// character is written as an escape, so that a mark stays one line.
void append_escaped(std::string* out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out->append("\\\\");
    } else if (c == '\t') {
      out->append("\\t");
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c == '\r') {
      out->append("\\r");
    } else if (byte < 0x20 || byte == 0x7f) {
      out->append("\\x").push_back(hex[byte >> 4]);
      out->push_back(hex[byte & 0xf]);
    } else {
      out->push_back(c);
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out->push_back('\\');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 'x': {
        const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
        if (low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// "2026-12-14T18:30:05+01:00": the digits at each place, the rest exact.
bool shaped_as_time(std::string_view at) {
  constexpr std::string_view shape = "0000-00-00T00:00:00+00:00";
  if (at.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = at[i] >= '0' && at[i] <= '9';
    if (shape[i] == '0' ? !digit
                        : (shape[i] == '+' ? at[i] != '+' && at[i] != '-' : at[i] != shape[i])) {
      return false;
    }
  }
  return true;
}

int number_at(std::string_view text, std::size_t at, std::size_t size) {
  int value = 0;
  for (std::size_t i = at; i < at + size; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// The fields of a line, split at its tabs.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find(separator);
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

std::string voids_path_for(std::string_view record_path) {
  const std::size_t folder_end = record_path.find_last_of("/\\");
  const std::size_t name_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  std::size_t dot = record_path.rfind('.');
  // A name that starts with its only dot (".records") has no extension.
  if (dot == std::string_view::npos || dot <= name_start) dot = record_path.size();
  return std::string(record_path.substr(0, dot)) + "-voids" + std::string(record_path.substr(dot));
}

std::string local_time_text(std::int64_t when) {
  const auto seconds = static_cast<std::time_t>(when);
  std::tm local{};
  std::tm utc{};
  if (const std::tm* parts = std::localtime(&seconds)) local = *parts;
  if (const std::tm* parts = std::gmtime(&seconds)) utc = *parts;
  std::int64_t offset = (seconds_of(local) - seconds_of(utc)) / 60;
  std::string text = std::to_string(local.tm_year + 1900) + "-";
  append_two_digits(&text, local.tm_mon + 1);
  text.push_back('-');
  append_two_digits(&text, local.tm_mday);
  text.push_back('T');
  append_two_digits(&text, local.tm_hour);
  text.push_back(':');
  append_two_digits(&text, local.tm_min);
  text.push_back(':');
  append_two_digits(&text, local.tm_sec);
  text.push_back(offset < 0 ? '-' : '+');
  if (offset < 0) offset = -offset;
  append_two_digits(&text, static_cast<int>(offset / 60));
  text.push_back(':');
  append_two_digits(&text, static_cast<int>(offset % 60));
  return text;
}

std::optional<std::int64_t> instant_of(std::string_view at) {
  if (!shaped_as_time(at)) return std::nullopt;
  const int month = number_at(at, 5, 2);
  const int day = number_at(at, 8, 2);
  const int hour = number_at(at, 11, 2);
  const int minute = number_at(at, 14, 2);
  const int second = number_at(at, 17, 2);
  const int offset = number_at(at, 20, 2) * 60 + number_at(at, 23, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      offset > 18 * 60) {
    return std::nullopt;
  }
  const std::int64_t local = days_from_civil(number_at(at, 0, 4), static_cast<unsigned>(month),
                                             static_cast<unsigned>(day)) *
                                 86400 +
                             hour * 3600 + minute * 60 + second;
  return at[19] == '+' ? local - offset * 60 : local + offset * 60;
}

void_mark mark_now(void_action action, const stored_record& record, std::string reason) {
  void_mark mark;
  mark.action = action;
  mark.at = local_time_text(static_cast<std::int64_t>(std::time(nullptr)));
  mark.by = account_name();
  mark.record = identity_of(record.fields, record.band);
  mark.first_name = record.fields.first_name;
  mark.last_name = record.fields.last_name;
  mark.date = record.fields.todays_date;
  mark.total = record.fields.total;
  mark.reason = std::move(reason);
  return mark;
}

std::string reason_problem(std::string_view reason) {
  if (reason.find_first_not_of(" ") == std::string_view::npos) return "the reason is empty";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < reason.size(); ++characters) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(reason, at, &code_point);
    if (length == 0) return "the reason is not UTF-8";
    if (is_control(code_point)) return "the reason holds a line end, a tab or a control character";
    at += length;
  }
  if (characters > max_reason_size) {
    return "the reason is longer than " + std::to_string(max_reason_size) + " characters";
  }
  return std::string();
}

std::string format_void_mark(const void_mark& mark) {
  std::string line(mark.action == void_action::void_record ? void_word : withdraw_word);
  for (const std::string* text :
       {&mark.at, &mark.by, &mark.first_name, &mark.last_name, &mark.date}) {
    line.push_back(separator);
    append_escaped(&line, *text);
  }
  line.push_back(separator);
  line.append(std::to_string(mark.total)).push_back(separator);
  line.append(identity_text(mark.record)).push_back(separator);
  append_escaped(&line, mark.reason);
  line.push_back('\n');
  return line;
}

bool parse_void_mark(std::string_view line, void_mark* mark) {
  const std::vector<std::string_view> fields = fields_of(line);
  if (fields.size() != field_count) return false;
  if (fields[0] == void_word) {
    mark->action = void_action::void_record;
  } else if (fields[0] == withdraw_word) {
    mark->action = void_action::withdraw;
  } else {
    return false;
  }
  const int32_read total = read_int32(fields[6]);
  if (total.size != fields[6].size() || !total.fits) return false;
  mark->total = total.value;
  return unescape(fields[1], &mark->at) && instant_of(mark->at).has_value() &&
         unescape(fields[2], &mark->by) && unescape(fields[3], &mark->first_name) &&
         unescape(fields[4], &mark->last_name) && unescape(fields[5], &mark->date) &&
         read_identity(fields[7], &mark->record) && unescape(fields[8], &mark->reason);
}

bool append_void_mark(const std::string& path, const void_mark& mark, std::string* err,
                      const std::function<void(const std::string&)>& tell) {
  return append_whole(path, format_void_mark(mark), "void", err, tell);
}

void void_ledger::add(const void_mark& mark) {
  const auto [at, added] = latest_.emplace(mark.record, mark);
  if (added) return;
  // Both times were read as times when their marks were.
  if (instant_of(mark.at).value_or(0) >= instant_of(at->second.at).value_or(0)) {
    at->second = mark;
  }
}

const void_mark* void_ledger::void_of(const record_identity& record) const {
  const auto at = latest_.find(record);
  if (at == latest_.end() || at->second.action != void_action::void_record) return nullptr;
  return &at->second;
}

namespace {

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

}  // namespace

namespace {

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
