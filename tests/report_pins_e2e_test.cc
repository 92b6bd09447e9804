// Runs the built `k10 report` where what it shows is decided by the command
// around the views and formats: the ends of a period, the caseload's today,
// the points of a significant change, JSON written to a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// The record of an assessment whose every answer is `answer`, as k10 writes it.
std::string record_of(const std::string& first, const std::string& last, const std::string& date,
                      int answer) {
  assessment client;
  client.first_name = first;
  client.last_name = last;
  client.todays_date = date;
  client.answers.fill(answer);
  client.total = 10 * answer;
  return format_assessment_record(client);
}

// `k10 report` with `args` on a file holding `records`, on 14 December 2026.
k10_result report(const std::string& records, std::vector<std::string> args,
                  k10_stdout out = k10_stdout::file) {
  scratch_dir dir;
  write_file(dir / "k10.txt", records);
  setenv("SOURCE_DATE_EPOCH", "1797240600", 1);
  args.insert(args.begin(), "report");
  return run_k10(dir, "", out, args);
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// --from keeps the assessments of its own day: of a day before, the day and
// a day after, the table shows the last two, with the change between them.
TEST(ReportOptionsEndToEnd, FromKeepsTheAssessmentsOfItsOwnDay) {
  const k10_result r =
      report(record_of("Ann", "Lee", "2026-02-09", 1) + record_of("Ann", "Lee", "2026-02-10", 2) +
                 record_of("Ann", "Lee", "2026-02-11", 4),
             {"--from", "2026-02-10"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each row's record and date, and its change when it has one.
  std::vector<std::string> rows;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = words_of(line);
    ASSERT_GE(words.size(), 7u) << r.out;
    rows.push_back(words[0] + " " + words[1] + (words.size() > 7 ? " " + words.back() : ""));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"2 2026-02-10", "3 2026-02-11 +20"})) << r.out;
}

// Without --as-of, the caseload counts the days since each client's latest
// assessment to the day --to gives, not to the day the report is made: from a
// day before it and from the day itself; one a day after is out of the period.
TEST(ReportOptionsEndToEnd, ToIsTheCaseloadsTodayWithoutAsOf) {
  const k10_result r =
      report(record_of("Ann", "Lee", "2026-01-10", 2) + record_of("Bob", "Ray", "2026-01-11", 2) +
                 record_of("Cy", "Moe", "2025-12-22", 2) + record_of("Cy", "Moe", "2026-01-12", 3),
             {"--clients", "--json", "--to", "2026-01-11"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> seen;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json client = nlohmann::json::parse(line);
    seen.push_back(client["first_name"].get<std::string>() + " " +
                   client["latest_date"].get<std::string>() + " " +
                   client["days_since_latest"].dump());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Ann 2026-01-10 1", "Cy 2025-12-22 20", "Bob 2026-01-11 0"}))
      << r.out;
}

// With --change-points, the caseload's footer gives that rule, not the
// national one.
TEST(ReportOptionsEndToEnd, TheCaseloadStatesTheRuleOfChangePoints) {
  const k10_result r =
      report(record_of("Ann", "Lee", "2026-01-10", 1) + record_of("Ann", "Lee", "2026-02-10", 2),
             {"--clients", "--change-points", "8"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = r.out;
  for (char& c : text) c = c == '\n' ? ' ' : c;  // the sentence as one line
  EXPECT_NE(text.find("A change of 8 points or more from the first total is significant, as "
                      "--change-points gives."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(text.find("national"), std::string::npos) << r.out;
}

// JSON escapes the C0 controls itself but leaves C1 and bidirectional ones as
// they are: written to a terminal, names show them as "?", as the table does.
TEST(ReportOptionsEndToEnd, JsonOnATerminalShowsNoControls) {
  const k10_result r = report(record_of("\xe2\x80\xae"
                                        "43",
                                        "Nel\xc2\x85", "2026-01-10", 2),
                              {"--json"}, k10_stdout::terminal);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"first_name\":\"?43\",\"last_name\":\"Nel?\","), std::string::npos)
      << r.out;
}

}  // namespace
