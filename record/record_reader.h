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

// Reads `file` from where it stands to its end and calls `see` with each date
// that follows a date label, as a word, without reading the records around
// them: enough to learn the order of day and month at a small part of the
// cost of reading every record. A label that stands in damage counts too.
// False, with the system's reason in `err`, when the file cannot be read.
[[nodiscard]] bool scan_dates(std::FILE* file, const std::function<void(std::string_view)>& see,
                              std::string* err);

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
  // are nothing. `utf16`: the file starts with a UTF-16 byte-order mark, and
  // nothing of it is read. `failed` sets `err` to the system's reason.
  [[nodiscard]] read_result next(stored_record* record, std::string* err);

 private:
  // Parses the record at the front of the unread data, reading more of the
  // file, or waiting for a writer, as it needs; a record is consumed, and a
  // record still cut short at the end of the file is damaged.
  parse_result parse_at_front(stored_record* record);
  void skip_to_next_start();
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
};

#endif  // K10_RECORD_RECORD_READER_H_
