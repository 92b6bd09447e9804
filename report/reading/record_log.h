// What a report keeps of its files' records while it reads them once, when
// the order of day and month is known only at the end: each record in a few
// bytes (its names and date by their numbers, its other numbers as
// differences from the record before), and the lines said and the steps
// taken between records, in their places, so that the records go to the view
// afterwards exactly as if the order had been known before the first of them.
#ifndef K10_REPORT_READING_RECORD_LOG_H_
#define K10_REPORT_READING_RECORD_LOG_H_

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_reader.h"
#include "report/model/dates.h"
#include "report/reading/text_numbers.h"

class record_log {
 public:
  // What stands between records.
  enum class mark_kind { line, start, end_of_source };

  // `records`: about how many records will be logged, so that the log is
  // made once at about the size it needs.
  explicit record_log(std::uint64_t records = 0);

  // A record read from the source numbered `source`, its texts numbered in
  // `texts`.
  void add(const stored_record& record, const record_texts& texts, std::size_t source);
  // A date the reader passed, by its number among the dates: of a record, a
  // copy or a stretch of damage.
  void see_date(std::uint32_t date);
  // Tells `dates` every date seen, as often as it was seen; `texts` are the
  // dates by number.
  void tell_dates(const text_numbers& texts, date_reading* dates) const;
  // A line said to the reader.
  void say(std::string line) { marks_.push_back({count_, mark_kind::line, 0, std::move(line)}); }
  // The view starts here.
  void start() { marks_.push_back({count_, mark_kind::start, 0, {}}); }
  // The source numbered `source` is read to here.
  void end_of_source(std::size_t source) {
    marks_.push_back({count_, mark_kind::end_of_source, source, {}});
  }

  // Goes over what was kept in the order it came: `record` with each record
  // (`stored_record&`, its texts made again from `names` and `dates`, which
  // it may change; its `record_texts`; its source) and `mark` with each mark
  // (kind, source, line), until either answers false.
  template <typename on_record, typename on_mark>
  void replay(const text_numbers& names, const text_numbers& dates, on_record record,
              on_mark mark) const {
    stored_record shown;
    record_texts texts;
    std::size_t source = 0;
    reading at;
    std::size_t next_mark = 0;
    for (std::uint64_t i = 0; i <= count_; ++i) {
      for (; next_mark < marks_.size() && marks_[next_mark].before == i; ++next_mark) {
        const logged_mark& m = marks_[next_mark];
        if (!mark(m.kind, m.source, m.line)) return;
      }
      if (i == count_) break;
      restore(&at, names, dates, &shown, &texts, &source);
      if (!record(shown, static_cast<const record_texts&>(texts), source)) return;
    }
  }

 private:
  struct logged_mark {
    std::uint64_t before;  // the number of records logged before it
    mark_kind kind;
    std::size_t source;
    std::string line;
  };
  // Where replay stands in the bytes, and the record before.
  struct reading {
    std::size_t at = 0;
    std::uint64_t number = 0;
    std::uint64_t offset = 0;
  };

  // Puts `value` in a few bytes at `out`: the end.
  static std::uint8_t* put(std::uint8_t* out, std::uint64_t value);
  std::uint64_t take(std::size_t* at) const;
  void restore(reading* at, const text_numbers& names, const text_numbers& dates,
               stored_record* shown, record_texts* texts, std::size_t* source) const;

  std::pmr::vector<std::uint8_t> bytes_;  // the records, one after another
  std::uint64_t count_ = 0;
  std::uint64_t last_number_ = 0;  // of the record logged last
  std::uint64_t last_offset_ = 0;
  std::vector<logged_mark> marks_;
  std::vector<answer_list> wide_answers_;  // answers that do not fit three bits each
  std::vector<std::uint64_t> seen_;        // by date: how often the reader passed it
};

#endif  // K10_REPORT_READING_RECORD_LOG_H_
