// End-to-end reports of voided assessments: what a report shows of a void,
// and what a void takes out of the counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_identity.h"
#include "record/void_file.h"
#include "tests/k10_process.h"
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"

namespace {

// A mark on the assessment of `record_of(first, last, date, answer)`, as
// k10 void would write it.
std::string mark_on(const std::string& first, const std::string& last, const std::string& date,
                    int answer, const std::string& reason) {
  const assessment client = assessment_of(first, last, date, answer);
  void_mark mark;
  mark.at = "2026-12-14T18:30:05+01:00";
  mark.by = "anna";
  mark.record = identity_of(client, classify_total(client.total));
  mark.first_name = first;
  mark.last_name = last;
  mark.date = date;
  mark.total = client.total;
  mark.reason = reason;
  return format_void_mark(mark);
}

// Ann Lee on 01/10/2026 (40, voided), 01/11/2026 (20) and 01/12/2026 (10).
void make_ann(const scratch_dir& dir, const std::filesystem::path& folder,
              const std::string& reason) {
  std::filesystem::create_directories(dir / folder);
  write_file(dir / folder / "k10.txt", record_of("Ann", "Lee", "01/10/2026", 4) +
                                           record_of("Ann", "Lee", "01/11/2026", 2) +
                                           record_of("Ann", "Lee", "01/12/2026", 1) +
                                           record_of("Bob", "Ray", "25/10/2026", 1));
  write_file(dir / folder / "k10-voids.txt", mark_on("Ann", "Lee", "01/10/2026", 4, reason));
}

// Under --pseudonyms no voids file is named by its path (a folder may be
// named after its client), and a void shows its day alone: no time, no
// account, no reason.
TEST(VoidReport, PseudonymsNameNoVoidsFileAndShowTheDayAlone) {
  scratch_dir dir;
  make_ann(dir, "clients/Zoe Brown", "Zoe Brown's form");
  write_file(dir / "clients/Zoe Brown/k10-voids.txt",
             read_file(dir / "clients/Zoe Brown/k10-voids.txt") + "edited by Zoe Brown\n");
  std::filesystem::copy_file(dir / "clients/Zoe Brown/k10.txt", dir / "export.txt");
  const std::vector<std::string> pseudonymous = {"report",
                                                 "--pseudonyms",
                                                 "clinic.key",
                                                 "--voids",
                                                 "clients/Zoe Brown/k10-voids.txt",
                                                 "--voids",
                                                 "clients/Zoe Brown/gone-voids.txt"};
  for (const std::vector<std::string>& view :
       {std::vector<std::string>{"--csv", "--with-voided"},
        std::vector<std::string>{"--client", "Ann", "Lee"}}) {
    std::vector<std::string> args = pseudonymous;
    args.insert(args.end(), view.begin(), view.end());
    args.push_back("export.txt");
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.find("k10: the --voids")),
              "k10: the --voids file 1 of 2: line 2 is damaged; skipped\n"
              "k10: cannot read the --voids file 2 of 2: No such file or directory\n");
    for (const char* part : {"Zoe", "Brown", "clients/", "anna", "18:30"}) {
      EXPECT_EQ(r.err.find(part), std::string::npos) << part << " in:\n" << r.err;
      EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    }
    if (view.front() == "--csv") {
      // source, voided_at, voided_by, voided_reason
      EXPECT_NE(r.out.find(",file 1 of 1,2026-12-14,,\r\n"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("\n    voided 2026-12-14\n"), std::string::npos) << r.out;
    }
  }
}

// A reason is text on a page, whatever it holds.
TEST(VoidReport, AReasonIsTextOnAPage) {
  scratch_dir dir;
  make_ann(dir, ".", "<img src=x onerror=alert(1)> & \"typed\" <b>twice</b>");
  const k10_result page = run_with(dir, {"report", "--client", "Ann", "Lee", "--html"});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find("&lt;img src=x onerror=alert(1)&gt; &amp; &quot;typed&quot; "
                          "&lt;b&gt;twice&lt;/b&gt;"),
            std::string::npos)
      << page.out;
  EXPECT_EQ(page.out.find("<img"), std::string::npos);
  EXPECT_EQ(page.out.find("<b>"), std::string::npos);
}

// A voided assessment before --from is no first of the client's: the first
// is the earliest that counts.
TEST(VoidReport, AVoidedAssessmentBeforeThePeriodIsNoFirst) {
  scratch_dir dir;
  make_ann(dir, ".", "entered in error");
  const k10_result r =
      run_with(dir, {"report", "--clients", "--csv", "--from", "2026-11-15", "--dates", "dmy"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> row = csv_row(r.out, "Ann");
  ASSERT_GE(row.size(), 9u) << r.out;
  EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.begin() + 9),
            (std::vector<std::string>{"2", "01/11/2026", "20", "01/12/2026", "10", "well", "-10"}))
      << r.out;
}

// A voided record with no name is left out as any voided record is: not
// announced as a client of its own.
TEST(VoidReport, AVoidedUnnamedRecordIsNotAnnounced) {
  scratch_dir dir;
  write_file(dir / "k10.txt", record_of("Ann", "Lee", "01/11/2026", 2) +
                                  record_of("", "", "02/11/2026", 3) +
                                  record_of("Bob", "Ray", "25/10/2026", 1));
  const k10_result before = run_with(dir, {"report", "--clients", "--csv"});
  ASSERT_NE(before.err.find("has no name"), std::string::npos) << before.err;
  write_file(dir / "k10-voids.txt", mark_on("", "", "02/11/2026", 3, "a test run"));
  const k10_result after = run_with(dir, {"report", "--clients", "--csv"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(after.out.find(",30,"), std::string::npos) << after.out;
}

}  // namespace
