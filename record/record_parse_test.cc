/*
 * Checks the record parser on bytes held in memory, with one stored record as the source of the
 * cases. The first test changes, extends or cuts that record and expects a verdict of record,
 * damaged or needs_more. The second gives altered records to both parse_record and walk_record and
 * expects the same verdict and, for a whole record, the same size, fields and band.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "record/record_cursor.h"
#include "record/record_reader.h"
#include "record/record_test_support.h"
#include "tests/test_support.h"

namespace {

// The parser works on bytes in memory: a record, damage, or a record that the
// bytes end too soon to tell, at every cut of a whole record.
TEST(RecordParser, TellsARecordDamageAndTooFewBytesApart) {
  const std::string record = fixture("record_ann_lee.txt");
  std::string crlf;
  for (char c : record) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  // The text before the digit in "Answer:     3" is 12 characters long, so + 12 lands on the 3.
  // Each edit works on a copy, and `record` itself stays whole.
  const struct {
    const char* what;
    std::string bytes;
    parse_result result;
    std::size_t size;
  } cases[] = {
      {"a record", record, parse_result::record, record.size()},
      {"a record and more", record + "FIRST", parse_result::record, record.size()},
      {"CR LF line ends", crlf, parse_result::record, crlf.size()},
      {"no record start", "junk" + record, parse_result::damaged, 0},
      {"an answer that is no number",
       std::string(record).replace(record.find("Answer:     3") + 12, 1, "x"),
       parse_result::damaged, 0},
      {"a band message whose last byte is changed",
       std::string(record).replace(record.find("MILD MENTAL DISORDER") + 20, 1, "X"),
       parse_result::damaged, 0},
      {"a credit broken over two lines", std::string(record).insert(record.rfind("edition"), "\n"),
       parse_result::damaged, 0},
      {"a credit broken by a lone CR", std::string(record).insert(record.rfind("edition"), "\r"),
       parse_result::damaged, 0},
      {"a credit cut short by a lone CR at the end",
       record.substr(0, record.rfind("edition")) + "\r", parse_result::damaged, 0},
      {"nothing", "", parse_result::needs_more, 0},
  };
  for (const auto& c : cases) {
    stored_record parsed;
    std::size_t size = 0;
    EXPECT_EQ(parse_record(c.bytes, &parsed, &size), c.result) << c.what;
    // The size of 0 in the other rows is a filler that is not compared.
    if (c.result == parse_result::record) {
      EXPECT_EQ(size, c.size) << c.what;
      // One set of values serves the three rows that parse, so CR LF line ends must leave no CR in
      // a field.
      expect_fields(parsed.fields, make("Ann", "Lee", "13/12/2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}),
                    c.what);
      EXPECT_EQ(parsed.band, score_band::mild) << c.what;
    }
  }
  // No bytes at all, not even a buffer.
  stored_record none;
  std::size_t none_size = 0;
  EXPECT_EQ(parse_record(std::string_view(), &none, &none_size), parse_result::needs_more);
  // Every cut of a record needs more bytes, never calls it damaged.
  for (std::size_t cut = 0; cut < record.size(); ++cut) {
    // Cuts run from no bytes at all to all but the closing ")"; the whole record is the first row
    // above.
    stored_record parsed;
    std::size_t size = 0;
    ASSERT_EQ(parse_record(std::string_view(record).substr(0, cut), &parsed, &size),
              parse_result::needs_more)
        << "cut at " << cut;
  }
}

// A record exactly as written is read by a faster path than the rest; on the
// numbers and details where that path stops or goes on, both read alike.
TEST(RecordParser, ExactRecordsReadAsThePieceByPieceWalkReadsThem) {
  const std::string record = fixture("record_ann_lee.txt");
  // These offsets point at the values themselves: the first answer of 3, the 2 of the total 20,
  // and the 1 of item 10.
  const std::size_t answer = record.find("Answer:     3") + 12;
  const std::size_t total = record.find("...20") + 3;
  const std::size_t last_answer = record.find("Q10 Answer:   ") + 14;
  // As written, the record takes the fast path.
  stored_record exact;
  std::size_t exact_size = 0;
  // Without this the comparison below would still pass if the fast path turned down every record
  // and left them all to the walk.
  ASSERT_TRUE(parse_exact_record(record, &exact, &exact_size));
  EXPECT_EQ(exact_size, record.size());
  // The numbers straddle a limit: 1234567890 still fits in 32 signed bits, while 2147483648 is one
  // more than the largest that does. The byte at answer + 1 is the line end, so putting "7" there
  // makes the answer 37 and runs it into the text that follows.
  const std::string cases[] = {
      record,
      std::string(record).replace(answer, 1, "12"),
      std::string(record).replace(answer, 1, "123456789"),
      std::string(record).replace(answer, 1, "1234567890"),
      std::string(record).replace(answer, 1, "2147483648"),
      std::string(record).replace(answer, 1, "-3"),
      std::string(record).replace(answer, 1, "03"),
      std::string(record).replace(answer, 1, "x"),
      std::string(record).replace(answer, 1, " "),
      std::string(record).replace(answer + 1, 1, "\r\n"),
      std::string(record).replace(answer + 1, 1, "7"),
      std::string(record).replace(last_answer, 1, "12"),
      std::string(record).replace(last_answer, 1, "9"),
      std::string(record).replace(last_answer + 1, 1, "!"),
      std::string(record).replace(total, 2, "999999999"),
      std::string(record).replace(total, 2, ""),
      std::string(record).replace(total - 1, 1, ","),
      std::string(record).replace(record.find("Ann"), 3, ""),
      std::string(record).replace(record.find("Ann"), 3, "Ann\v"),
      std::string(record).replace(record.find("MILD"), 4, "mild"),
      std::string(record).insert(record.find("Q2"), " "),
      record.substr(0, record.size() - 1),
  };
  for (const std::string& bytes : cases) {
    // The loop variable is a reference into the array, so the subtraction gives the case's index;
    // a copy would break it.
    const std::string where = "case " + std::to_string(&bytes - cases);
    stored_record fast;
    stored_record walked;
    std::size_t fast_size = 0;
    std::size_t walked_size = 0;
    const parse_result result = parse_record(bytes, &fast, &fast_size);
    ASSERT_EQ(result, walk_record(bytes, &walked, &walked_size)) << where;
    if (result != parse_result::record) continue;
    EXPECT_EQ(fast_size, walked_size) << where;
    expect_fields(fast.fields, walked.fields, where);
    EXPECT_EQ(fast.band, walked.band) << where;
  }
}

}  // namespace
