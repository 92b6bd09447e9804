// The voids file: marks appended beside a record file, each saying that one
// record was entered in error (a void) or that an earlier void no longer
// holds (a withdrawal), with when, who and why. The record file itself is
// never changed; docs/voids-format.md describes the file.
#ifndef K10_RECORD_VOID_FILE_H_
#define K10_RECORD_VOID_FILE_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "record/record_identity.h"
#include "record/record_reader.h"

enum class void_action { void_record, withdraw };

struct void_mark {
  void_action action = void_action::void_record;
  std::string at;  // local date and time with its offset: 2026-12-14T18:30:05+01:00
  std::string by;  // the account that made the mark
  // The record marked, by its identity; its names, date and total are kept
  // for a person reading the file.
  record_identity record;
  std::string first_name;
  std::string last_name;
  std::string date;
  std::int32_t total = 0;
  std::string reason;      // one line
  std::uint64_t line = 0;  // where the mark was read, from 1
};

// The voids file of the record file at `record_path`: its name with
// "-voids" before the extension, in the same folder (k10.txt: k10-voids.txt;
// records: records-voids).
std::string voids_path_for(std::string_view record_path);

// A mark of `action` on `record`, now, by the account running k10; stamped
// `not_before` instead when the clock is behind it (the latest time an
// earlier mark on the record states).
void_mark mark_now(void_action action, const stored_record& record, std::string reason,
                   std::optional<std::int64_t> not_before = std::nullopt);

// The local date and time of `when` (seconds since 1970) with its offset
// from UTC, as a mark states it.
std::string local_time_text(std::int64_t when);

// The seconds since 1970 that a mark's time names; none when it names none.
std::optional<std::int64_t> instant_of(std::string_view at);

// Why `reason` cannot be a mark's reason: empty, longer than
// max_reason_size characters, not UTF-8, or holding a control character such
// as a line end or a tab. Empty when it can.
constexpr std::size_t max_reason_size = 500;
std::string reason_problem(std::string_view reason);

// The mark as a line of the file, with its line end.
std::string format_void_mark(const void_mark& mark);
// Reads one line of the file, without its line end; false when it is no mark.
[[nodiscard]] bool parse_void_mark(std::string_view line, void_mark* mark);

// Appends the mark to the voids file at `path` as a record is appended to
// its record file: in one write under the append lock, created readable by
// its owner alone, whole or not at all. Under the lock, a last line cut short
// is ended first, so that the mark is a line of its own (the cut line stays
// damaged), and a voids file that is the file at `record_path` itself, by a
// link, is refused.
[[nodiscard]] bool append_void_mark(const std::string& path, const void_mark& mark,
                                    std::string* err,
                                    const std::function<void(const std::string&)>& tell,
                                    const std::string& record_path = std::string());

// Reads every mark of `file` to its end, waiting for a run that holds the
// append lock only when the last line is cut short: `mark` takes each mark, and `damaged` each
// stretch of lines that hold no mark, by its first and last line (from 1). A byte-order mark at the
// start, blank lines and CR LF line ends are nothing; a last line without its line end is damaged,
// as it was cut short. False, with the system's reason in `err`, when the file cannot be read.
[[nodiscard]] bool read_void_marks(std::FILE* file,
                                   const std::function<void(const void_mark&)>& mark,
                                   const std::function<void(std::uint64_t, std::uint64_t)>& damaged,
                                   std::string* err);

// True when `file` is UTF-16 by is_utf16 (record_reader.h), as a voids file
// saved by an older editor may be: it holds no mark this reader could see.
// The file is left at its start.
bool starts_as_utf16(std::FILE* file);

// True when the voids file at `path` is not there at all, so that it holds no
// mark. A link to nothing is there: it stands for a file that cannot be read.
bool voids_file_missing(const std::string& path);

// True when the file at `path` is a voids file, however it is named: the
// first of its lines that is not blank (after a byte-order mark) is a mark.
bool holds_marks(const std::string& path);

// The mark in force for each record. Within one file the mark written last
// holds: the file is only ever appended to, under its lock, so its order is
// the order the marks were made in, whatever the clocks that stamped them.
// Across files, which no lock orders, the latest by its stated time holds (of
// one time, the one read last), each file by the last of its marks.
class void_ledger {
 public:
  // `file`: the file the mark was read from, numbered as the files are read;
  // the marks of one file come together, in its order.
  void add(const void_mark& mark, std::size_t file = 0);
  // The void in force on the record; null when there is none.
  const void_mark* void_of(const record_identity& record) const;
  // The mark in force on the record, void or withdrawal; null when it has none.
  const void_mark* in_force(const record_identity& record) const;
  // The latest time that a mark on the record states; none when it has none.
  std::optional<std::int64_t> latest_time(const record_identity& record) const;
  bool empty() const { return marks_.empty(); }

 private:
  struct stated {
    void_mark mark;
    std::int64_t at = 0;
  };
  struct record_marks {
    std::optional<stated> earlier_files;  // the one in force among the files before
    stated last_here;                     // the last of the file at hand
    std::size_t file = 0;
    std::int64_t latest = 0;
    const stated& holding() const {
      return earlier_files && earlier_files->at > last_here.at ? *earlier_files : last_here;
    }
  };
  std::unordered_map<record_identity, record_marks, record_identity_hash> marks_;
};

#endif  // K10_RECORD_VOID_FILE_H_
