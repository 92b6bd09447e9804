/*
 * Turns a void or its withdrawal into one tab-separated line and back, and works out which mark on
 * a record holds. A mark made by mark_now is written by format_void_mark and appended through
 * append_whole; parse_void_mark takes such a line apart again and refuses it on the first field
 * that does not fit. Marks read back go to void_ledger, which keeps one entry per record identity
 * and needs the marks of one file to arrive together and in the file's order.
 */
#include "record/void_file.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/account.h"
#include "questionnaire/decimal.h"
#include "record/append_whole.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view void_word = "void";
constexpr std::string_view withdraw_word = "withdraw";
constexpr char separator = '\t';
// The action word, time, account, first name, last name, date, total, identity and reason.
// format_void_mark writes them in this order and parse_void_mark finds them by index, so the two
// and this count change together.
constexpr std::size_t field_count = 9;

// A field of a mark: a backslash, a tab, a line end or another control
// character is written as an escape, so that a mark stays one line.
void append_escaped(std::string* out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would count as below 0x20;
    // as unsigned it is 195 and is copied as it is.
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

// Undoes append_escaped, and refuses raw control bytes and unknown escapes, which it never writes.
// On false, `out` holds the part read so far.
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
        // Here i is at the x, and two digits must follow. In a text that ends in x4, i + 2 equals
        // the size, so high is -1, low becomes -1 without reading past the end, and the text is
        // refused.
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

// The fields of a line, split at its tabs.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  // Eight tabs give nine fields, as an empty stretch before, between or after tabs is a field too.
  for (;;) {
    const std::size_t tab = line.find(separator);
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

std::string voids_path_for(std::string_view record_path) {
  // Only a dot inside the file's name marks an extension: in old.d/records the last dot is at 3
  // but the name starts at 6, so the suffix goes at the end.
  const std::size_t folder_end = record_path.find_last_of("/\\");
  const std::size_t name_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  std::size_t dot = record_path.rfind('.');
  // A name that starts with its only dot (".records") has no extension.
  if (dot == std::string_view::npos || dot <= name_start) dot = record_path.size();
  return std::string(record_path.substr(0, dot)) + "-voids" + std::string(record_path.substr(dot));
}

void_mark mark_now(void_action action, const stored_record& record, std::string reason,
                   std::optional<std::int64_t> not_before) {
  void_mark mark;
  mark.action = action;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  // Across files the later stated time wins, so a clock running behind must not stamp a new mark
  // earlier than the one it answers.
  mark.at = local_time_text(not_before ? std::max(now, *not_before) : now);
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
  // Counts characters, not bytes: `at` moves on by a whole sequence while the loop counts one. The
  // length is judged last, so a long reason with a bad byte is reported for the byte.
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

// Fills `mark` field by field, so after false it may be partly overwritten. The line number is
// left for the caller to set.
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
  // unescape has to come before instant_of, which reads the mark->at it fills.
  return unescape(fields[1], &mark->at) && instant_of(mark->at).has_value() &&
         unescape(fields[2], &mark->by) && unescape(fields[3], &mark->first_name) &&
         unescape(fields[4], &mark->last_name) && unescape(fields[5], &mark->date) &&
         read_identity(fields[7], &mark->record) && unescape(fields[8], &mark->reason);
}

bool append_void_mark(const std::string& path, const void_mark& mark, std::string* err,
                      const std::function<void(const std::string&)>& tell,
                      const std::string& record_path) {
  return append_whole(path, format_void_mark(mark), "void", err, tell, {record_path, true});
}

// An entry holds the last mark of the file at hand and, apart from it, the mark in force among the
// files before; holding() picks the later of the two by time, the file at hand winning a tie.
// Going back to an earlier file number would count as a new file.
void void_ledger::add(const void_mark& mark, std::size_t file) {
  // Its time was read as a time when the mark was.
  const stated read{mark, instant_of(mark.at).value_or(0)};
  const auto [at, added] =
      marks_.try_emplace(mark.record, record_marks{std::nullopt, read, file, read.at});
  if (added) return;
  record_marks& marks = at->second;
  if (marks.file != file) {
    // The outcome so far is saved before last_here is overwritten below; afterwards the previous
    // file's last mark would be lost.
    marks.earlier_files = marks.holding();
    marks.file = file;
  }
  marks.last_here = read;
  // Not simply the time of the last mark: when 19:30:05 is followed by 18:40:00 in one file, the
  // second mark holds but the latest time stays 19:30:05.
  marks.latest = std::max(marks.latest, read.at);
}

const void_mark* void_ledger::in_force(const record_identity& record) const {
  const auto at = marks_.find(record);
  // The pointer leads into the ledger's own entry, so a later add for the same record can change
  // or replace what it shows.
  return at == marks_.end() ? nullptr : &at->second.holding().mark;
}

// Null both for a record without marks and for one whose void was withdrawn; in_force tells the
// two apart.
const void_mark* void_ledger::void_of(const record_identity& record) const {
  const void_mark* mark = in_force(record);
  return mark != nullptr && mark->action == void_action::void_record ? mark : nullptr;
}

std::optional<std::int64_t> void_ledger::latest_time(const record_identity& record) const {
  const auto at = marks_.find(record);
  if (at == marks_.end()) return std::nullopt;
  return at->second.latest;
}
