#include "record/record_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "record/record_file.h"
#include "record/record_test_support.h"
#include "tests/test_support.h"

namespace {

struct read_back {
  read_result result;
  stored_record record;
};

// Every result the reader gives for the file, up to and including the end.
std::vector<read_back> read_all(
    const std::filesystem::path& path, std::string* err,
    std::size_t max_record_size = record_reader::default_max_record_size) {
  std::vector<read_back> results;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return results;
  record_reader reader(file, max_record_size);
  for (;;) {
    read_back next{};
    next.result = reader.next(&next.record, err);
    results.push_back(next);
    if (next.result == read_result::end || next.result == read_result::failed ||
        next.result == read_result::utf16) {
      break;
    }
  }
  std::fclose(file);
  return results;
}

TEST(RecordReader, WrittenRecordsReadBackInOrder) {
  constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
  const std::vector<assessment> table = {
      make("Ann", "Lee", "13/12/2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}),
      make("Zoë", "Ñúñez", "13.12.2026", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
      make("Smith,Jr", "\"Q\"", "=1+1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
      make("=HYPERLINK(x)", "-dash", "@at", {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}),
      make("", "", "", {0, -3, 7, 0, 0, 0, 0, 0, 0, 0}),
      make("Max", "Min", "1/1", {int_max, int_min, 5, 5, 5, 5, 5, 5, 5, 5}),
      make("Over", "Fifty", "1/1", {7, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
      // Details that look like the labels around them.
      make("LASTNAME:x", "TODAYSDATE:", "1/1/1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
      make("LAST", "NAME:", "1/1/1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
      make("FIRST", "TODAYS", "1/1/1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
      make("", "TODAYS", "DATE:", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
  };
  // Enough records to run over the reader's blocks several times.
  constexpr int rounds = 150;
  std::string file;
  std::vector<std::uint64_t> offsets;
  for (int round = 0; round < rounds; ++round) {
    for (const assessment& a : table) {
      offsets.push_back(file.size());
      file += format_assessment_record(a);
    }
  }
  scratch_dir dir;
  write_file(dir / "k10.txt", file);

  std::string err;
  const std::vector<read_back> results = read_all(dir / "k10.txt", &err);
  ASSERT_EQ(results.size(), table.size() * rounds + 1);
  for (std::size_t i = 0; i < table.size() * rounds; ++i) {
    const std::string where = "record " + std::to_string(i + 1);
    const read_back& got = results[i];
    ASSERT_EQ(got.result, read_result::record) << where;
    EXPECT_EQ(got.record.number, i + 1);
    EXPECT_EQ(got.record.offset, offsets[i]);
    expect_fields(got.record.fields, table[i % table.size()], where);
    EXPECT_EQ(got.record.band, classify_total(table[i % table.size()].total)) << where;
  }
  EXPECT_EQ(results.back().result, read_result::end);
}

TEST(RecordReader, ReadsCrLfLineEnds) {
  std::string err;
  const std::vector<read_back> results =
      read_all(std::string(K10_FIXTURES) + "/records_crlf.txt", &err);
  ASSERT_EQ(results.size(), 3u);
  ASSERT_EQ(results[0].result, read_result::record);
  expect_fields(results[0].record.fields,
                make("Ann", "Lee", "01/10/2026", {3, 4, 3, 4, 3, 4, 3, 4, 3, 3}), "first");
  EXPECT_EQ(results[0].record.band, score_band::severe);
  ASSERT_EQ(results[1].result, read_result::record);
  expect_fields(results[1].record.fields,
                make("Ann", "Lee", "01/11/2026", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), "second");
  EXPECT_EQ(results[1].record.band, score_band::mild);
  EXPECT_EQ(results[2].result, read_result::end);
}

TEST(RecordReader, ReadsWhatOlderVersionsWrote) {
  std::string err;
  const std::vector<read_back> results =
      read_all(std::string(K10_FIXTURES) + "/records_old.txt", &err);
  ASSERT_EQ(results.size(), 4u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(results[i].result, read_result::record) << i;
  // A total of 20 that the client was told is WELL stays WELL.
  expect_fields(results[0].record.fields,
                make("Ann", "Lee", "01/09/2026", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), "old cut-off");
  EXPECT_EQ(results[0].record.band, score_band::well);
  expect_fields(results[1].record.fields,
                make("Bob", "Ray", "02/09/2026", {7, 5, 5, 5, 5, 5, 5, 5, 5, 5}), "answer of 7");
  EXPECT_EQ(results[1].record.band, score_band::out_of_range);
  expect_fields(results[2].record.fields, make("", "", "", {}), "empty details");
  EXPECT_EQ(results[2].record.band, score_band::well);
  EXPECT_EQ(results[3].result, read_result::end);
}

// Records keep their number among the readable records; a stretch of damage
// runs from where a record should start to the next record that reads.
TEST(RecordReader, SkipsDamagedRecordsAndGoesOn) {
  std::string err;
  const std::string path = std::string(K10_FIXTURES) + "/records_damaged.txt";
  const std::vector<read_back> results = read_all(path, &err);
  const std::uint64_t file_size = read_file(path).size();
  const struct {
    read_result result;
    std::uint64_t number;
    std::uint64_t offset;
    std::uint64_t size;
  } expected[] = {
      {read_result::record, 1, 0, 2527},
      {read_result::damaged, 0, 2527, 5033 - 2527},  // an answer that is not a number
      {read_result::record, 2, 5033, 7559 - 5033},
      {read_result::damaged, 0, 7559, file_size - 7559},  // cut short
  };
  ASSERT_EQ(results.size(), std::size(expected) + 1);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(results[i].result, expected[i].result) << i;
    if (expected[i].number != 0) {
      EXPECT_EQ(results[i].record.number, expected[i].number) << i;
    }
    EXPECT_EQ(results[i].record.offset, expected[i].offset) << i;
    EXPECT_EQ(results[i].record.size, expected[i].size) << i;
  }
  expect_fields(results[2].record.fields,
                make("Cy", "Dee", "03/10/2026", {5, 4, 3, 2, 1, 1, 2, 3, 4, 5}), "after damage");
  EXPECT_EQ(results.back().result, read_result::end);
}

TEST(RecordReader, TellsBlankSpaceAndJunkApart) {
  const std::string record = fixture("record_ann_lee.txt");
  const struct {
    std::string file;
    std::vector<read_result> results;
  } cases[] = {
      {"", {read_result::end}},
      {" \r\n\n", {read_result::end}},
      {record + "\n" + record + "\n", {read_result::record, read_result::record, read_result::end}},
      {"junk" + record, {read_result::damaged, read_result::record, read_result::end}},
      {record + "junk", {read_result::record, read_result::damaged, read_result::end}},
      {record.substr(0, 40) + record,
       {read_result::damaged, read_result::record, read_result::end}},
      {std::string(300000, 'x'), {read_result::damaged, read_result::end}},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    write_file(dir / "k10.txt", c.file);
    std::string err;
    std::vector<read_result> got;
    for (const read_back& r : read_all(dir / "k10.txt", &err)) got.push_back(r.result);
    EXPECT_EQ(got, c.results) << c.file.substr(0, 60);
  }
}

// Made from records_old.txt by the tools themselves: sed 's/[ \t]*$//', expand,
// a byte-order mark put in front, and all three at once.
TEST(RecordReader, ReadsFilesThatAnEditorSaved) {
  std::string err;
  const std::vector<read_back> original =
      read_all(std::string(K10_FIXTURES) + "/records_old.txt", &err);
  ASSERT_EQ(original.size(), 4u);
  for (const char* edited : {"records_old_trimmed.txt", "records_old_expanded.txt",
                             "records_old_bom.txt", "records_old_all_edits.txt"}) {
    const std::vector<read_back> results = read_all(std::string(K10_FIXTURES) + "/" + edited, &err);
    ASSERT_EQ(results.size(), original.size()) << edited;
    for (std::size_t i = 0; i < original.size(); ++i) {
      ASSERT_EQ(results[i].result, original[i].result) << edited << " record " << i + 1;
      expect_fields(results[i].record.fields, original[i].record.fields, edited);
      EXPECT_EQ(results[i].record.band, original[i].record.band) << edited;
    }
  }
}

// Blanks and tabs stand only for each other; any other change is damage.
TEST(RecordReader, OtherEditsAreStillDamage) {
  const std::string record = fixture("record_ann_lee.txt");
  const auto edited = [&record](const std::string& from, const std::string& to) {
    std::string text = record;
    return text.replace(text.find(from), from.size(), to);
  };
  for (const std::string& file :
       {edited("derive", "derives"), edited("K 10", "K 1O"), edited("MILD", "mild"),
        edited(" Q2:", "\n Q2:"), edited("\t LAST", "\v LAST"), std::string("\xef\xbb")}) {
    scratch_dir dir;
    write_file(dir / "k10.txt", file + record);
    std::string err;
    std::vector<read_result> got;
    for (const read_back& r : read_all(dir / "k10.txt", &err)) got.push_back(r.result);
    EXPECT_EQ(got, (std::vector<read_result>{read_result::damaged, read_result::record,
                                             read_result::end}))
        << file.substr(0, 60);
  }
}

// A record larger than the reader's limit is damaged; the next one is read.
TEST(RecordReader, RecordsLargerThanTheLimitAreDamaged) {
  const std::string small = fixture("record_ann_lee.txt");
  const std::string large = format_assessment_record(
      make(std::string(3000, 'x'), "Lee", "1/1/1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  scratch_dir dir;
  write_file(dir / "k10.txt", small + large + small);
  const struct {
    std::size_t limit;
    std::vector<read_result> results;
  } cases[] = {
      {4096, {read_result::record, read_result::damaged, read_result::record, read_result::end}},
      {8192, {read_result::record, read_result::record, read_result::record, read_result::end}},
  };
  for (const auto& c : cases) {
    std::string err;
    std::vector<read_result> got;
    const std::vector<read_back> results = read_all(dir / "k10.txt", &err, c.limit);
    for (const read_back& r : results) got.push_back(r.result);
    EXPECT_EQ(got, c.results) << c.limit;
    EXPECT_EQ(results[2].record.offset, small.size() + large.size()) << c.limit;
  }
  // The limit that the report uses: a record just over 64 MiB is damaged.
  const std::string huge = format_assessment_record(make(
      std::string(std::size_t{64} << 20, 'x'), "Lee", "1/1/1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  write_file(dir / "k10.txt", huge + small);
  std::string err;
  std::vector<read_result> got;
  for (const read_back& r : read_all(dir / "k10.txt", &err)) got.push_back(r.result);
  EXPECT_EQ(
      got, (std::vector<read_result>{read_result::damaged, read_result::record, read_result::end}));
}

TEST(RecordReader, FlagsNumbersThatDoNotAgree) {
  const auto stored = [](std::int32_t total, score_band band) {
    stored_record r;
    r.fields = make("Ann", "Lee", "1/1/1", {3, 4, 3, 4, 3, 4, 3, 4, 3, 3});  // sums to 34
    r.fields.total = total;
    r.band = band;
    return r;
  };
  const auto twenty = [](score_band band) {
    stored_record r;
    r.fields = make("Ann", "Lee", "1/1/1", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    r.band = band;
    return r;
  };
  EXPECT_EQ(record_problem(stored(34, score_band::severe)), "");
  EXPECT_EQ(record_problem(stored(24, score_band::severe)),
            "the total 24 is not the sum of its answers, 34");
  EXPECT_EQ(record_problem(stored(34, score_band::mild)), "the band does not match the total 34");
  EXPECT_EQ(record_problem(twenty(score_band::mild)), "");
  EXPECT_EQ(record_problem(twenty(score_band::well)), "");  // the older cut-off
  EXPECT_EQ(record_problem(twenty(score_band::moderate)), "the band does not match the total 20");
  // Only a total of exactly 20 may say WELL under the older cut-off.
  stored_record above(twenty(score_band::well));
  above.fields.answers[0] = 3;
  above.fields.total = 21;
  EXPECT_EQ(record_problem(above), "the band does not match the total 21");
  above.fields.answers[0] = 12;
  above.fields.total = 30;
  EXPECT_EQ(record_problem(above), "the band does not match the total 30");
}

TEST(RecordReader, ReportsAFileThatCannotBeRead) {
  scratch_dir dir;
  std::string err;
  const std::vector<read_back> results = read_all(dir.path(), &err);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, read_result::failed);
  EXPECT_EQ(err, "Is a directory");
}

// The dates a reader that watches them sees as it reads the file at `path`.
std::vector<std::string> watched_dates(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<std::string> dates;
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return dates;
  record_reader reader(file);
  reader.watch_dates([&dates](std::string_view date) { dates.emplace_back(date); });
  stored_record record;
  std::string err;
  for (read_result r = reader.next(&record, &err);
       r == read_result::record || r == read_result::damaged; r = reader.next(&record, &err)) {
  }
  std::fclose(file);
  return dates;
}

// Every date of a file, of its records and in its damage, as a scan of its
// bytes for date labels finds them: wherever a block of reading cuts a label
// or a date in two, in a file an editor saved, and where a date in damage runs
// into the record that follows.
TEST(DateWatch, SeesEveryDateWhereverABlockEnds) {
  const std::string record = fixture("record_ann_lee.txt");
  const std::size_t label_at = record.find("TODAYS DATE:");
  ASSERT_NE(label_at, std::string::npos);
  const std::size_t block = std::size_t{1} << 17;
  for (std::size_t before = 1; before <= 30; ++before) {
    scratch_dir dir;
    // The second record's label starts `before` bytes before the first block ends.
    const std::string padding(block - before - label_at - record.size(), '\n');
    write_file(dir / "k10.txt", record + padding + record + record);
    EXPECT_EQ(watched_dates(dir / "k10.txt"), std::vector<std::string>(3, "13/12/2026")) << before;
    // The same in damage, which the reader skips in pieces of its own.
    const std::string damage =
        "x" + std::string(block - before - 20, 'y') + "\tTODAYS DATE:  1/2/2020 ";
    write_file(dir / "k10.txt", record + damage + record);
    EXPECT_EQ(watched_dates(dir / "k10.txt"),
              (std::vector<std::string>{"13/12/2026", "1/2/2020", "13/12/2026"}))
        << before;
  }
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("records_old_expanded.txt") + fixture("records_crlf.txt"));
  std::string err;
  std::vector<std::string> read;
  for (const read_back& r : read_all(dir / "k10.txt", &err)) {
    if (r.result == read_result::record) read.push_back(r.record.fields.todays_date);
  }
  EXPECT_EQ(watched_dates(dir / "k10.txt"), read);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // A date that runs into the next record takes its first word.
      {"junk TODAYS DATE:  2/3/2021" + record, {"2/3/2021FIRST", "13/12/2026"}},
      {"junk TODAYS DATE:" + record, {"FIRST", "13/12/2026"}},
      // At the end of the file, a date ends there.
      {record + "TODAYS DATE:  4/5/2022", {"13/12/2026", "4/5/2022"}},
      {record + "TODAYS DATE:", {"13/12/2026", ""}},
  };
  for (const auto& [text, dates] : cases) {
    write_file(dir / "k10.txt", text);
    EXPECT_EQ(watched_dates(dir / "k10.txt"), dates) << text;
  }
}

}  // namespace

namespace {

// UTF-16 is told by its mark, or, without one, by a zero in every other byte;
// text in UTF-8 with a zero here and there, or short, is no UTF-16.
TEST(RecordReader, TellsUtf16WithOrWithoutItsMark) {
  const struct {
    const char* what;
    std::string head;
    bool utf16;
  } cases[] = {
      {"the little-endian mark alone", "\xff\xfe", true},
      {"the big-endian mark alone", "\xfe\xff", true},
      {"little-endian ASCII", utf16_of("FIRST NAME:  Ann", false, false), true},
      {"big-endian ASCII", utf16_of("FIRST NAME:  Ann", true, false), true},
      {"little-endian, mostly Cyrillic", utf16_of("FIRST NAME:  Зоя Смирнова", false, false), true},
      {"two letters", std::string("A\0B\0", 4), true},
      {"one letter", std::string("A\0", 2), false},
      {"UTF-8", "FIRST NAME:  Ann\tLAST NAME:  Lee", false},
      {"UTF-8 with its mark",
       "\xef\xbb\xbf"
       "FIRST NAME:",
       false},
      {"zeros in both places", std::string(16, '\0'), false},
      {"a zero here and there", std::string("\r\n\0\xff binary\0data", 16), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_utf16(c.head), c.utf16) << c.what;
}

}  // namespace
