// End-to-end runs of k10 void choosing an assessment: the one meant, read as
// a report reads the file's dates, or a refusal that says what there is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

k10_result k10(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

void make_records(const scratch_dir& dir, const std::vector<std::string>& interviews) {
  for (const std::string& input : interviews) ASSERT_EQ(run_k10(dir, input).status, 0) << input;
}

std::vector<std::string> void_ann(const std::string& date,
                                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"void",   "--client", "Ann",      "Lee",
                                   "--date", date,       "--reason", "entered in error"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The dates of the marks in the voids file, field 6 of each line.
std::string marked_dates(const scratch_dir& dir) {
  const std::string marks = read_file(dir / "k10-voids.txt");
  std::string dates;
  for (std::size_t at = 0; at < marks.size();) {
    std::size_t field = at;
    for (int i = 0; i < 5; ++i) field = marks.find('\t', field) + 1;
    dates += marks.substr(field, marks.find('\t', field) - field) + ";";
    at = marks.find('\n', at) + 1;
  }
  return dates;
}

const std::string ann_34 = " 3 4 3 4 3 4 3 4 3 3\n";  // total 34
const std::string ann_20 = " 2 2 2 2 2 2 2 2 2 2\n";  // total 20

// A date given year first names the day the file's dates mean: a day-first
// file (25/10/2026 is in it) reads 03/04/2026 as 3 April, a month-first one
// (10/13/2026) reads 10/13/2026 as 13 October; a date that names no
// assessment is refused with those there are, and nothing is saved.
TEST(VoidChoice, ADateNamesTheDayTheFileMeans) {
  const struct {
    const char* what;
    std::vector<std::string> interviews;
    std::vector<std::string> args;
    int status;
    std::string marked;  // the dates marked, or the refusal
  } cases[] = {
      {"day first, the other reading absent",
       {"Bob Ray 25/10/2026" + ann_20, "Ann Lee 03/04/2026" + ann_34},
       void_ann("2026-03-04"),
       1,
       "k10: Ann Lee has no assessment dated 2026-03-04 in k10.txt; there are: 03/04/2026 "
       "(total 34)\n"},
      {"day first, both readings there",
       {"Bob Ray 25/10/2026" + ann_20, "Ann Lee 03/04/2026" + ann_34,
        "Ann Lee 04/03/2026" + ann_20},
       void_ann("2026-03-04"),
       0,
       "04/03/2026;"},
      {"month first",
       {"Bob Ray 12/25/2026" + ann_20, "Ann Lee 10/13/2026" + ann_34,
        "Ann Lee 03/04/2026" + ann_20},
       void_ann("2026-10-13"),
       0,
       "10/13/2026;"},
      {"month first, as typed the other way",
       {"Bob Ray 12/25/2026" + ann_20, "Ann Lee 03/04/2026" + ann_34,
        "Ann Lee 04/03/2026" + ann_20},
       void_ann("4/3/2026"),
       0,
       "04/03/2026;"},
      {"nothing decides: both readings, listed",
       {"Ann Lee 03/04/2026" + ann_34, "Ann Lee 04/03/2026" + ann_20},
       void_ann("2026-03-04"),
       1,
       "k10: 2026-03-04 names 2 assessments of Ann Lee in k10.txt, as its dates read both day "
       "first and month first: 03/04/2026 (total 34), 04/03/2026 (total 20); give the date as "
       "stored, or --dates dmy or mdy\n"},
      {"nothing decides but --dates",
       {"Ann Lee 03/04/2026" + ann_34, "Ann Lee 04/03/2026" + ann_20},
       void_ann("2026-03-04", {"--dates", "dmy"}),
       0,
       "04/03/2026;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    make_records(dir, c.interviews);
    const std::string records = read_file(dir / "k10.txt");
    const k10_result r = k10(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(marked_dates(dir), c.marked);
    } else {
      EXPECT_EQ(r.err, c.marked);
      EXPECT_EQ(read_file(dir / "k10-voids.txt"), "");
    }
    EXPECT_EQ(read_file(dir / "k10.txt"), records);
  }
}

// An assessment saved twice is one candidate, voided from a script, and every
// copy of it is left out; twins of one day and total are told apart by their
// places and answers, at a terminal as in a refusal.
TEST(VoidChoice, CopiesAreOneAndTwinsAreToldApart) {
  scratch_dir dir;
  make_records(dir, {"Ann Lee 01/10/2026" + ann_34, "Ann Lee 01/10/2026" + ann_34,
                     "Ann Lee 02/10/2026 3 3 3 3 3 3 3 3 3 3\n",
                     "Ann Lee 02/10/2026 4 2 3 3 3 3 3 3 3 3\n", "Bob Ray 25/10/2026" + ann_20});
  const k10_result copy = k10(dir, void_ann("01/10/2026"));
  EXPECT_EQ(copy.status, 0) << copy.err;
  const k10_result table = k10(dir, {"report", "--csv"});
  EXPECT_EQ(table.out.find(",34,severe,"), std::string::npos) << table.out;

  const k10_result twins = k10(dir, void_ann("02/10/2026"));
  EXPECT_EQ(twins.status, 1);
  EXPECT_EQ(twins.err,
            "k10: Ann Lee has 2 assessments dated 02/10/2026 in k10.txt: 02/10/2026 (total 30, "
            "record 3, answers 3 3 3 3 3 3 3 3 3 3), 02/10/2026 (total 30, record 4, answers 4 2 "
            "3 3 3 3 3 3 3 3); they differ only in their answers: choose one with k10 void at a "
            "terminal\n");
  const k10_result listed = run_k10(dir, "Ann\nLee\n", k10_stdout::file, {"void"});
  EXPECT_NE(listed.out.find("  1. 01/10/2026  total 34  severe  (voided "), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\n  2. 02/10/2026  total 30  severe  (record 3, answers 3 3 3 3 3 3 "
                            "3 3 3 3)\n  3. 02/10/2026  total 30  severe  (record 4, answers 4 2 "
                            "3 3 3 3 3 3 3 3)\n"),
            std::string::npos)
      << listed.out;
}

// The dialogue lists a client's assessments in the order of the report's
// history of the same file: by the order the whole file's dates show, though
// the client's own dates read both ways.
TEST(VoidChoice, TheDialogueListsInTheReportsOrder) {
  scratch_dir dir;
  make_records(dir, {"Ann Lee 03/04/2026" + ann_34, "Ann Lee 04/03/2026" + ann_20,
                     "Bob Ray 25/10/2026" + ann_20});
  const k10_result listed = run_k10(dir, "Ann\nLee\n", k10_stdout::file, {"void"});
  EXPECT_NE(listed.out.find("  1. 04/03/2026  total 20  mild\n  2. 03/04/2026  total 34  severe\n"),
            std::string::npos)
      << listed.out;
  const k10_result history = k10(dir, {"report", "--client", "Ann", "Lee"});
  EXPECT_LT(history.out.find("04/03/2026"), history.out.find("03/04/2026")) << history.out;
}

}  // namespace
