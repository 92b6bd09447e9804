// Reads a record file back, record by record, without holding more of it in
// memory than the record at hand.
#ifndef K10_RECORD_RECORD_READER_H_
#define K10_RECORD_RECORD_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "questionnaire/assessment.h"
#include "questionnaire/scoring.h"

struct stored_record {
  std::uint64_t number = 0;            // the record's place among the readable records, from 1
  std::uint64_t offset = 0;            // where the record starts in the file, in bytes
  std::uint64_t size = 0;              // its length in bytes
  assessment fields;                   // details, answers and total as stored
  score_band band = score_band::well;  // named by the stored band message, not recomputed
};

enum class read_result { record, damaged, end, failed, utf16 };

// What is said of a file in UTF-16, a record file or a voids file, after its name.
constexpr std::string_view utf16_words = "this file is UTF-16; save it as UTF-8 and try again";

// The first bytes of a file that tell whether it is in UTF-16.
constexpr std::size_t utf16_sample_size = 512;

// True when `head`, the first bytes of a file (utf16_sample_size of them, or
// the whole file when it is shorter), are UTF-16, in either byte order: they
// start with its byte-order mark, or, with none, a zero is every other byte
// of them, as the ASCII of a record is in UTF-16, and almost none of the
// others is. No UTF-8 text holds zero bytes.
bool is_utf16(std::string_view head);

// True when the file at `path` can be read and is UTF-16 by is_utf16.
bool file_is_utf16(const std::string& path);

// Why a record that follows the layout cannot be what the program wrote: its
// total is not the sum of its answers, or its band message does not belong to
// its total (under the cut-off in use, or the older one that told a total of 20
// WELL). Empty when the numbers agree.
std::string record_problem(const stored_record& record);

enum class parse_result { record, damaged, needs_more };

// Parses the record at the start of `bytes`, which are in memory: `record`,
// with its fields and band set and its length in `size`; `damaged` when the
// bytes cannot begin a record; `needs_more` when they end before the record
// does. A detail is a word of non-blank bytes, possibly empty; every line end
// may be LF or CR LF, and runs of blanks may be as an editor left them.
[[nodiscard]] parse_result parse_record(std::string_view bytes, stored_record* record,
                                        std::size_t* size);

// Parses as parse_record does, piece by piece, taking every form it takes.
// parse_record first tries the record exactly as written, which is faster,
// and comes here for anything else; the two must read every record alike.
[[nodiscard]] parse_result walk_record(std::string_view bytes, stored_record* record,
                                       std::size_t* size);

// Finds the word after each date label in bytes given piece by piece, as a
// label and its date may be cut in two where one piece ends.
class date_label_scan {
 public:
  using see_date = std::function<void(std::string_view)>;
  // `bytes` follow those given before; `last`: nothing follows them, so a
  // word that runs to their end ends there.
  void feed(std::string_view bytes, bool last, const see_date& see);

 private:
  std::string carry_;  // the end of what was fed that may begin a label or its date
};

// Reads a file through parse_record: it reads the file in growing blocks,
// waits for the append lock when a record is cut short at the end, and skips
// to the next record start after damage.
class record_reader {
 public:
  // A record larger than this is taken as damaged, so memory stays bounded.
  static constexpr std::size_t default_max_record_size = std::size_t{64} << 20;

  // Reads `file` from where it stands; the caller keeps and closes it. A record
  // larger than `max_record_size` bytes is taken as damaged.
  explicit record_reader(std::FILE* file, std::size_t max_record_size = default_max_record_size);

  // The next record. `damaged` sets only the offset and size of a stretch of
  // bytes that holds no readable record, from where a record should start up
  // to the next record that reads or the end of the file; that record comes
  // next. A record that is cut short at the end of the file may still be being
  // written: the reader waits for the append lock and reads it again before it
  // calls it damaged. Blanks, line ends and Ctrl-Z where a record may start
  // are nothing. `utf16`: the file is UTF-16 (is_utf16), and nothing of it
  // is read. `failed` sets `err` to the system's reason.
  [[nodiscard]] read_result next(stored_record* record, std::string* err);

  // From here on, calls `see` with the date of every record read and with
  // the word after each date label in bytes read as damage: every date a
  // scan of the file's bytes for date labels finds, in the order of the file,
  // so that a report learns the order of day and month in the one reading.
  void watch_dates(date_label_scan::see_date see) { see_date_ = std::move(see); }

 private:
  // Parses the record at the front of the unread data, reading more of the
  // file, or waiting for a writer, as it needs; a record is consumed, and a
  // record still cut short at the end of the file is damaged.
  parse_result parse_at_front(stored_record* record);
  void skip_to_next_start();
  // Consumes `count` bytes of damage, looking in them for dates.
  void skip_damage(std::size_t count);
  // After a stretch of damage, before a record or at the end.
  void end_damage(bool at_record);
  // Skips what may stand between records.
  void skip_blanks();
  // Reads more of the file behind the unread data; false at the end or on an error.
  bool fill();
  void consume(std::size_t count);
  std::size_t unread() const { return end_ - begin_; }
  const char* data() const { return buffer_.data() + begin_; }

  std::FILE* file_;
  std::size_t max_record_size_;
  stored_record pending_;  // a record found after damage, for the next call
  bool has_pending_ = false;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::uint64_t offset_ = 0;  // file offset of buffer_[begin_]
  std::uint64_t count_ = 0;
  bool at_end_ = false;
  bool at_start_ = true;
  int error_ = 0;
  date_label_scan::see_date see_date_;
  date_label_scan damage_dates_;
};

#endif  // K10_RECORD_RECORD_READER_H_
