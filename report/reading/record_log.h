// What a report keeps of its files' records while it reads them once, when
// the order of day and month is known only at the end: each record in a
// compact form (its details kept once each, however many records share them),
// and the lines said and the steps taken between records, in their places, so
// that the records go to the view afterwards exactly as if the order had been
// known before the first of them.
#ifndef K10_REPORT_READING_RECORD_LOG_H_
#define K10_REPORT_READING_RECORD_LOG_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/calendar.h"
#include "record/record_reader.h"
#include "report/views/dates.h"

class record_log {
 public:
  // What stands between records.
  enum class mark_kind { line, start, end_of_source };

  // A record read from the source numbered `source`.
  void add(const stored_record& record, std::size_t source);
  // A date the reader passed: of a record, a copy or a stretch of damage.
  void see_date(std::string_view date);
  // Tells `dates` every date seen, as often as it was seen.
  void tell_dates(date_reading* dates) const;
  // A line said to the reader.
  void say(std::string line) { marks_.push_back({records_.size(), mark_kind::line, 0, line}); }
  // The view starts here.
  void start() { marks_.push_back({records_.size(), mark_kind::start, 0, {}}); }
  // The source numbered `source` is read to here.
  void end_of_source(std::size_t source) {
    marks_.push_back({records_.size(), mark_kind::end_of_source, source, {}});
  }

  // Goes over what was kept in the order it came: `record` with each record
  // (`stored_record&`, which it may change, its source and its date as a day
  // in `order`) and `mark` with each mark (kind, source, line), until either
  // answers false.
  template <typename on_record, typename on_mark>
  void replay(std::optional<date_order> order, on_record record, on_mark mark) {
    stored_record shown;
    std::size_t next_mark = 0;
    for (std::size_t i = 0; i <= records_.size(); ++i) {
      for (; next_mark < marks_.size() && marks_[next_mark].before == i; ++next_mark) {
        const logged_mark& m = marks_[next_mark];
        if (!mark(m.kind, m.source, m.line)) return;
      }
      if (i == records_.size()) break;
      if (!record(restore(i, &shown), records_[i].source, day(records_[i].date, order))) return;
    }
  }

 private:
  struct logged_record {
    std::uint64_t number;
    std::uint64_t offset;
    std::uint32_t size;        // a record is never longer than the reader's bound
    std::uint32_t first_name;  // texts, in words_
    std::uint32_t last_name;
    std::uint32_t date;
    std::int32_t total;
    std::uint32_t source;
    // 0 when its answers are ten bytes of small_answers_ from ten times its
    // place; otherwise their place in wide_answers_, plus 1.
    std::uint32_t wide;
    score_band band;
  };
  struct logged_mark {
    std::size_t before;  // the number of records logged before it
    mark_kind kind;
    std::size_t source;
    std::string line;
  };

  // The number of `text` among the texts kept, kept now when new.
  std::uint32_t word_of(std::string_view text);
  std::string_view word(std::uint32_t number) const;
  stored_record& restore(std::size_t i, stored_record* shown) const;
  // The date numbered `date` as a day in `order`, worked out once.
  const std::optional<calendar_day>& day(std::uint32_t date, std::optional<date_order> order);
  void grow();

  std::vector<logged_record> records_;
  std::vector<logged_mark> marks_;
  std::string words_;                        // every text kept, one after another
  std::vector<std::uint64_t> word_ends_;     // where each ends in words_
  std::vector<std::uint32_t> word_slots_;    // open addressing: a text's number + 1, or 0
  std::vector<std::uint8_t> small_answers_;  // ten a record, while each fits a byte
  std::vector<answer_list> wide_answers_;    // the others
  std::vector<std::uint64_t> seen_;          // by text: how often the reader passed it as a date
  std::uint32_t last_seen_ = 0;              // the text of the date seen last
  std::vector<std::optional<calendar_day>> days_;  // by text, as day() worked them out
  std::vector<bool> day_known_;
};

#endif  // K10_REPORT_READING_RECORD_LOG_H_
