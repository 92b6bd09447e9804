/*
 * Logs 3000 made-up records from three sources, with lines between them, then replays the log and
 * compares each record with a kept copy. The shapes are chosen to reach both forms of the answers,
 * differences in both directions and numbers of many bytes. One counter, advanced by the record
 * callback, also tells the mark callback where in the sequence it stands.
 */
#include "report/reading/record_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct logged {
  stored_record record;
  record_texts texts;
  std::size_t source;
};

// The tuple holds references, so the record must outlive the comparison.
auto fields_of(const stored_record& r) {
  const assessment& f = r.fields;
  return std::tie(r.number, r.offset, r.size, r.band, f.first_name, f.last_name, f.todays_date,
                  f.answers, f.total);
}

// Records of every shape go in, and come out as they went in, in their order
// and with the lines between them in their places: numbers and offsets that
// start again with each file, or jump far ahead, answers and totals outside
// any scale, long names.
TEST(RecordLog, GivesBackEveryRecordAsItWasLogged) {
  // The fixed seed gives the same records on every run.
  std::mt19937_64 random(7);
  text_numbers names;
  text_numbers dates;
  std::vector<logged> in;
  record_log log(10);
  std::uint64_t number = 0;
  std::uint64_t offset = 0;
  for (int i = 0; i < 3000; ++i) {
    logged l;
    l.source = static_cast<std::size_t>(i / 1000);
    // Number and offset fall back at records 1000 and 2000, so their differences there are
    // negative.
    if (i % 1000 == 0) number = offset = 0;  // a new file
    number += 1 + (i % 97 == 0 ? std::uint64_t{1} << 40 : random() % 3);
    offset += i % 89 == 0 ? std::uint64_t{1} << 50 : 2000 + random() % 900;
    stored_record& r = l.record;
    r.number = number;
    r.offset = offset;
    r.size = 2000 + random() % 5000;
    r.band = static_cast<score_band>(random() % 5);
    r.fields.first_name = "First" + std::to_string(random() % 50);
    r.fields.last_name = i % 500 == 0 ? std::string(300, 'L') : "Last" + std::to_string(i % 7);
    r.fields.todays_date = std::to_string(1 + random() % 28) + "/3/2026";
    for (std::int32_t& answer : r.fields.answers) answer = static_cast<std::int32_t>(random() % 8);
    // Values on both sides of the three-bit range: -1 at record 0, 8, the first too large, at
    // record 50, and 158 at record 150.
    if (i % 50 == 0) r.fields.answers[i % 10] = i % 100 == 0 ? -1 : i % 150 == 50 ? 8 : 8 + i;
    if (i % 333 == 0) r.fields.answers[9] = std::numeric_limits<std::int32_t>::min();
    // Totals near both ends of the 32-bit range, and otherwise from -5 to 45.
    r.fields.total = i % 71 == 0   ? std::numeric_limits<std::int32_t>::min() + i
                     : i % 73 == 0 ? std::numeric_limits<std::int32_t>::max() - i
                                   : static_cast<std::int32_t>(random() % 51) - 5;
    // Replay must be given these same two tables, as the log keeps only the numbers.
    l.texts = {names.number_of(r.fields.first_name), names.number_of(r.fields.last_name),
               dates.number_of(r.fields.todays_date)};
    // Said before the record is added, so the line's place is the count of records before it,
    // which is i.
    if (i % 400 == 0) log.say("line before record " + std::to_string(i));
    log.add(r, l.texts, l.source);
    in.push_back(l);
  }
  log.end_of_source(2);

  std::size_t at = 0;
  std::vector<std::string> lines;
  log.replay(
      names, dates,
      [&](stored_record& r, const record_texts& texts, std::size_t source) {
        EXPECT_EQ(fields_of(r), fields_of(in[at].record)) << "record " << at;
        // What the caller does to a record handed on touches no other.
        r.fields.first_name = "changed";
        r.fields.answers[0] = -7;
        EXPECT_EQ(std::tie(texts.first_name, texts.last_name, texts.date, source),
                  std::tie(in[at].texts.first_name, in[at].texts.last_name, in[at].texts.date,
                           in[at].source))
            << "record " << at;
        ++at;
        return true;
      },
      [&](record_log::mark_kind kind, std::size_t source, const std::string& line) {
        if (kind == record_log::mark_kind::line) {
          // `at` counts the records already handed on, so it equals the number of the record the
          // line was said before.
          EXPECT_EQ(line, "line before record " + std::to_string(at));
          lines.push_back(line);
        } else {
          EXPECT_EQ(kind, record_log::mark_kind::end_of_source);
          EXPECT_EQ(source, 2u);
          // The end was marked after the last add, so it must come once all records are out.
          EXPECT_EQ(at, in.size());
        }
        return true;
      });
  EXPECT_EQ(at, in.size());
  // Lines were said at records 0, 400 and so on up to 2800.
  EXPECT_EQ(lines.size(), 8u);
}

}  // namespace
