// Runs the built `k10 report` and the other commands on small record files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

k10_result run_with(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

TEST(ReportEndToEnd, OutputsMatchTheGoldenFiles) {
  const struct {
    std::vector<std::string> args;
    const char* golden;
  } cases[] = {
      {{"report"}, "report_table.out"},
      {{"report", "--client", "ann", "lee"}, "report_client.out"},
      {{"report", "--csv"}, "report_csv.out"},
      {{"report", "--client", "zoë", "\"Q\"", "--csv"}, "report_client_csv.out"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture("report_records.txt"));
    const k10_result r = run_with(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.golden;
    EXPECT_EQ(r.err, "") << c.golden;
    EXPECT_EQ(r.out, fixture(c.golden)) << c.golden;
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("report_records.txt")) << "the file was changed";
  }
}

TEST(ReportEndToEnd, DamagedRecordsAreSkippedAndReported) {
  scratch_dir dir;
  write_file(dir / "records.txt", fixture("records_damaged.txt"));
  const k10_result r = run_with(dir, {"report", "--csv", "records.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band\r\n"
            "1,Ann,Lee,01/10/2026,3,4,3,4,3,4,3,4,3,3,34,severe\r\n"
            "3,Cy,Dee,03/10/2026,5,4,3,2,1,1,2,3,4,5,30,severe\r\n");
  EXPECT_EQ(r.err,
            "k10: records.txt: record 2 at byte 2527 is damaged; skipped\n"
            "k10: records.txt: record 4 at byte 7559 is damaged; skipped\n");
}

TEST(ReportEndToEnd, FilesThatHoldNoRecords) {
  {
    scratch_dir dir;
    const k10_result r = run_with(dir, {"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: No such file or directory\n");
  }
  {
    scratch_dir dir;
    write_file(dir / "k10.txt", "");
    const k10_result r = run_with(dir, {"report", "--csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band\r\n");
    EXPECT_EQ(r.err, "");
  }
  {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture("report_records.txt"));
    const k10_result r = run_with(dir, {"report", "--client", "No", "Body"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No records for No Body in k10.txt.\n");
  }
}

TEST(ReportEndToEnd, HelpVersionAndMisuse) {
  {
    scratch_dir dir;
    const k10_result r = run_with(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: k10\n", 0), 0u);
    EXPECT_NE(r.out.find("k10 report [--client FIRST LAST] [--csv] [FILE]"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  {
    scratch_dir dir;
    const k10_result r = run_with(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("k10 ", 0), 0u);
    EXPECT_EQ(r.out.back(), '\n');
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"report", "--client", "Ann"}, {"Ann"}}) {
    scratch_dir dir;
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Try 'k10 --help' for more information."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << "an interview ran";
  }
}

}  // namespace
