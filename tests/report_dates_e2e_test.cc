// What k10 report decides around its views: periods, dates that are no days, the caseload's today
// and options, the points of a significant change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

// A period keeps its assessments in every view: the table's rows, a history
// whose first is the period's, a caseload counted within it; a record whose
// date is no day is in no period, and a line says so.
TEST(ReportEndToEnd, APeriodKeepsItsAssessments) {
  scratch_dir dir;
  write_file(dir / "k10.txt",
             record_of("Ann", "Lee", "01/01/2026", 1) + record_of("Ann", "Lee", "2026-02-10", 2) +
                 record_of("Bob", "Ray", "15/02/2026", 3) +
                 record_of("Ann", "Lee", "01/03/2026", 4) +
                 record_of("Ann", "Lee", "02/03/2026", 5) + record_of("Ann", "Lee", "today", 5));
  const std::vector<std::string> period = {"--dates",    "dmy",  "--from",
                                           "01/02/2026", "--to", "2026-03-01"};
  const std::string left_out =
      "k10: k10.txt: 1 record is left out of the period, as its date is no day\n";
  const auto run_in_period = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    args.insert(args.end(), period.begin(), period.end());
    return run_with(dir, args);
  };
  k10_result r = run_in_period({"--csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, left_out);
  std::vector<std::string> numbers;
  for (const std::string& line : lines_of(r.out)) numbers.push_back(csv_cells(line)[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"record", "2", "3", "4"}));

  r = run_in_period({"--client", "ann", "lee", "--json"});
  const std::vector<std::string> history = lines_of(r.out);
  ASSERT_EQ(history.size(), 2u) << r.out;
  EXPECT_NE(history[0].find("\"record\":2,"), std::string::npos);
  EXPECT_NE(history[1].find("\"record\":4,"), std::string::npos);

  // The caseload takes Ann's episode of care whole: it began 40 days before
  // the period, and its latest assessment is in it.
  r = run_in_period({"--clients", "--csv"});
  const std::vector<std::string> ann = csv_row(r.out, "Ann");
  ASSERT_GE(ann.size(), 9u) << r.out;
  EXPECT_EQ(ann[2], "3");           // assessments
  EXPECT_EQ(ann[3], "01/01/2026");  // first date
  EXPECT_EQ(ann[8], "+30");         // change within the episode
  EXPECT_EQ(csv_row(r.out, "Bob")[13], "latest_30_or_more");
}

// One date typed the other way in a day-first file turns nothing: the other
// dates stay days, and the odd one is named, as it is when --dates gives the
// order; a date that is no day either way is named too.
TEST(ReportEndToEnd, AnOddDateNamesItselfAndChangesNothingElse) {
  scratch_dir dir;
  const std::string records[] = {
      record_of("Ann", "Lee", "13/12/2025", 2), record_of("Ann", "Lee", "14/01/2026", 3),
      record_of("Ann", "Lee", "06/15/2025", 4), record_of("Bob", "Ray", "32/01/2026", 1)};
  write_file(dir / "k10.txt", records[0] + records[1] + records[2] + records[3]);
  const std::size_t third = records[0].size() + records[1].size();
  const std::string named = "k10: k10.txt: record 3 at byte " + std::to_string(third) +
                            ": 06/15/2025 is no day when read day first; shown as written\n"
                            "k10: k10.txt: record 4 at byte " +
                            std::to_string(third + records[2].size()) +
                            ": 32/01/2026 is no day when read day first; shown as written\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"report", "--csv"},
                                               {"report", "--csv", "--dates", "dmy"},
                                               {"report", "--clients", "--csv"}}) {
    const k10_result r = run_with(dir, args);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, named);
    if (args[1] == "--clients") {
      // Bob's only date is no day; Ann's first is still by day.
      EXPECT_EQ(csv_row(r.out, "Ann")[9], "2025-12-13");
      continue;
    }
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(csv_cells(rows[1])[17], "2025-12-13");
    EXPECT_EQ(csv_cells(rows[2])[17], "2026-01-14");
    EXPECT_EQ(csv_cells(rows[3])[17], "");
  }
  // The pages say so in their heading lines, and the odd row says it was not read.
  const std::string unread =
      "1 date does not read as a day, read day first (as the file's dates show)";
  k10_result r = run_with(dir, {"report", "--client", "ann", "lee", "--html"});
  EXPECT_NE(r.out.find(unread + ": it stays where the file has it"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("06/15/2025</bdi><br><span class=\"note\">not read as a day"),
            std::string::npos);
  r = run_with(dir, {"report", "--clients", "--html"});
  EXPECT_NE(r.out.find(unread + ": those assessments count for no client"), std::string::npos);
}

// A date that is no day either way speaks for no order: Bob's one day-first
// date decides, however many such dates another client has, so Ann's history
// keeps its order and her change; each date that is no day is named.
TEST(ReportEndToEnd, ADateThatIsNoDayDecidesNothing) {
  scratch_dir dir;
  write_file(dir / "k10.txt", record_of("Ann", "Lee", "05/01/2026", 3) +
                                  record_of("Eve", "Ray", "12/40/2026", 1) +
                                  record_of("Ann", "Lee", "03/02/2026", 2) +
                                  record_of("Eve", "Ray", "12/35/2026", 1) +
                                  record_of("Bob", "Ray", "13/01/2026", 2));
  const k10_result r = run_with(dir, {"report", "--client", "ann", "lee", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("record 2 at byte"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("12/35/2026 is no day when read day first"), std::string::npos) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  const nlohmann::json latest = nlohmann::json::parse(rows[1]);
  EXPECT_EQ(latest["date"], "03/02/2026");
  EXPECT_EQ(latest["change_from_first"], -10);
  EXPECT_EQ(latest["change_class"], "improvement");
}

// A period's line points to --dates only where --dates could make days of
// the dates it leaves out: not for a year-first date that is no day, which
// no order of day and month turns into one.
TEST(ReportEndToEnd, APeriodPointsToDatesOnlyWhereTheyCanHelp) {
  const std::string hint = " until --dates dmy or --dates mdy says how to read them";
  const struct {
    std::vector<std::string> dates;
    std::string line;
  } cases[] = {
      {{"2026-01-05", "2026-02-31"},
       "k10: k10.txt: 1 record is left out of the period, as its date is no day\n"},
      {{"13/01/2026", "01/13/2026", "2026-02-31"},
       "k10: k10.txt: 3 records are left out of the period, as their dates are no days" + hint +
           "\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    std::string records;
    for (const std::string& date : c.dates) records += record_of("Ann", "Lee", date, 3);
    write_file(dir / "k10.txt", records);
    const k10_result r = run_with(dir, {"report", "--csv", "--from", "2026-01-01"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.err).at(0) + "\n", c.line) << r.err;
  }
}

// The table and the history agree on a form entered late: the history lists
// it by date, and the table says it came late instead of a change.
TEST(ReportEndToEnd, TheTableNamesAFormEnteredLate) {
  scratch_dir dir;
  write_file(dir / "k10.txt", record_of("Ann", "Lee", "13/01/2026", 2) +
                                  record_of("Ann", "Lee", "13/03/2026", 3) +
                                  record_of("Ann", "Lee", "13/02/2026", 4) +
                                  record_of("Ann", "Lee", "14/04/2026", 1));
  const k10_result r = run_with(dir, {"report"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_GE(rows.size(), 6u) << r.out;
  EXPECT_EQ(rows[3].substr(rows[3].size() - 4), "late");
  EXPECT_EQ(rows[4].substr(rows[4].size() - 3), "-20");  // from 13/03, the latest by date
  EXPECT_EQ(rows[5].rfind("late: ", 0), 0u);
}

// The caseload's options, the same in every format: who needs attention
// (worst first), the order asked for, the days as of the day given, and the
// outcome by the points given.
TEST(ReportEndToEnd, CaseloadOptionsWorkInEveryFormat) {
  scratch_dir dir;
  write_file(dir / "k10.txt",
             record_of("Ann", "Lee", "2026-01-01", 2) + record_of("Bob", "Ray", "2026-02-01", 4) +
                 record_of("Cy", "Moe", "2025-06-01", 2) + record_of("Cy", "Moe", "2025-07-01", 1) +
                 record_of("Ann", "Lee", "2026-03-01", 3));
  const std::vector<std::string> options = {"--as-of", "2026-03-31", "--not-seen",      "60",
                                            "--sort",  "seen",       "--change-points", "12"};
  const auto run_caseload = [&](const std::string& format) {
    std::vector<std::string> args = {"report", "--clients"};
    if (!format.empty()) args.push_back(format);
    args.insert(args.end(), options.begin(), options.end());
    return run_with(dir, args);
  };
  // first name, days since the latest, outcome, attention; in the order asked for.
  // Cy, last seen with a total of 10, has ended and needs no attention.
  const std::vector<std::vector<std::string>> expected = {
      {"Cy", "273", "no_change", ""},
      {"Bob", "58", "", "latest_30_or_more"},
      {"Ann", "30", "no_change", "latest_30_or_more"}};

  k10_result r = run_caseload("--csv");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::string>> seen;
  for (const std::string& line : lines_of(r.out)) {
    const std::vector<std::string> cells = csv_cells(line);
    ASSERT_EQ(cells.size(), 19u) << line;
    if (cells[0] != "first_name") seen.push_back({cells[0], cells[12], cells[11], cells[13]});
  }
  EXPECT_EQ(seen, expected);

  r = run_caseload("--json");
  seen.clear();
  for (const std::string& line : lines_of(r.out)) {
    const nlohmann::json client = nlohmann::json::parse(line);
    seen.push_back({client["first_name"], std::to_string(client["days_since_latest"].get<int>()),
                    client["outcome"].is_null() ? "" : client["outcome"].get<std::string>(),
                    client["attention"]});
  }
  EXPECT_EQ(seen, expected);

  // The highest latest total first among those who need attention: Bob's
  // 40, then Ann's 30; then Cy, who has ended.
  r = run_caseload("");
  const std::size_t every = r.out.find("Every client, by days since the latest");
  ASSERT_NE(every, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("seen within 60 days of 2026-03-31"), std::string::npos) << r.out;
  EXPECT_LT(r.out.find("Bob Ray"), r.out.find("Ann Lee"));
  EXPECT_LT(r.out.find("Ann Lee"), r.out.find("Cy Moe"));
  EXPECT_LT(r.out.find("Cy Moe", every), r.out.find("Bob Ray", every));
  EXPECT_LT(r.out.find("Bob Ray", every), r.out.find("Ann Lee", every));
  EXPECT_NE(r.out.find("  no change        2 100%"), std::string::npos) << r.out;

  r = run_caseload("--html");
  const std::size_t table = r.out.find("<table class=\"attention\">");
  ASSERT_NE(table, std::string::npos);
  EXPECT_LT(r.out.find(">Bob<", table), r.out.find(">Ann<", table));
  EXPECT_NE(r.out.find("as of 2026-03-31"), std::string::npos);
  EXPECT_NE(r.out.find("A change of 12 points or more"), std::string::npos);

  // The national rule: Ann's rise of 10 is a significant deterioration.
  r = run_with(dir, {"report", "--clients", "--csv", "--as-of", "2026-03-31"});
  EXPECT_EQ(csv_row(r.out, "Ann")[11], "deterioration");
  EXPECT_EQ(csv_row(r.out, "Ann")[13], "latest_30_or_more deterioration");
  EXPECT_EQ(csv_row(r.out, "Cy")[11], "improvement");
}

// The latest assessment is the last of the latest day, in the order the file
// holds that day's records; a date edited into a formula stays text.
TEST(ReportEndToEnd, CaseloadTakesTheLastOfTheLatestDayAndGuardsItsCells) {
  scratch_dir dir;
  write_file(dir / "k10.txt",
             record_of("Ann", "Lee", "05/12/2026", 3) + record_of("Ann", "Lee", "01/12/2026", 2) +
                 record_of("Ann", "Lee", "05/12/2026", 4) + record_of("Eve", "Ray", "=1+2", 2));
  const k10_result r = run_with(dir, {"report", "--clients", "--csv", "--dates", "dmy"});
  EXPECT_EQ(r.status, 0) << r.err;
  // first_name,last_name,assessments,first_date,first_total,latest_date,latest_total,...
  const std::vector<std::string> ann = csv_row(r.out, "Ann");
  ASSERT_GE(ann.size(), 7u) << r.out;
  EXPECT_EQ(ann[3], "01/12/2026");
  EXPECT_EQ(ann[4], "20");
  EXPECT_EQ(ann[5], "05/12/2026");
  EXPECT_EQ(ann[6], "40");
  const std::vector<std::string> eve = csv_row(r.out, "Eve");
  ASSERT_GE(eve.size(), 6u) << r.out;
  EXPECT_EQ(eve[3], "'=1+2");
  EXPECT_EQ(eve[5], "'=1+2");
}

// --from keeps the assessments of its own day: of a day before, the day and
// a day after, the table shows the last two, with the change between them.
TEST(ReportEndToEnd, FromKeepsTheAssessmentsOfItsOwnDay) {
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
TEST(ReportEndToEnd, ToIsTheCaseloadsTodayWithoutAsOf) {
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
TEST(ReportEndToEnd, TheCaseloadStatesTheRuleOfChangePoints) {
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

// Early in a month every date reads both ways, but a reading yet to come on
// the day of the report is none: 03/01/2027 on 3 January 2027 is day first,
// and the days since are counted.
TEST(ReportEndToEnd, AReadingYetToComeIsNoReading) {
  scratch_dir dir;
  write_file(dir / "k10.txt", record_of("Ann", "Lee", "03/01/2027", 2) +
                                  record_of("Ann", "Lee", "03/01/2027", 3) +
                                  record_of("Bob", "Ray", "02/01/2027", 1));
  setenv("SOURCE_DATE_EPOCH", "1798970400", 1);  // 2027-01-03 10:00 UTC
  const k10_result caseload = run_with(dir, {"report", "--clients"});
  const k10_result csv = run_with(dir, {"report", "--clients", "--csv"});
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(caseload.status, 0);
  EXPECT_EQ(caseload.err, "");
  EXPECT_EQ(caseload.out.find("both ways"), std::string::npos) << caseload.out;
  EXPECT_EQ(caseload.out.find("as written"), std::string::npos) << caseload.out;
  EXPECT_EQ(csv_row(csv.out, "Ann").at(10), "2027-01-03") << csv.out;
  EXPECT_EQ(csv_row(csv.out, "Ann").at(12), "0") << csv.out;  // days since the latest
  EXPECT_EQ(csv_row(csv.out, "Bob").at(10), "2027-01-02") << csv.out;
  EXPECT_EQ(csv_row(csv.out, "Bob").at(12), "1") << csv.out;
}

// Where nothing in the file tells day first from month first, the desk's own
// date format (LC_TIME) does, and a line says so; --dates still decides above
// it, and the C locale, which says nothing of a person's habit, decides nothing.
TEST(ReportEndToEnd, TheDesksDateFormatDecidesWhatTheFileCannot) {
  for (const char* name : {"en_AU.UTF-8", "en_US.UTF-8"}) {
    const locale_t installed = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0));
    if (installed == static_cast<locale_t>(0)) GTEST_SKIP() << name << " is not installed";
    freelocale(installed);
  }
  scratch_dir dir;
  write_file(dir / "k10.txt",
             record_of("Ann", "Lee", "01/02/2026", 2) + record_of("Ann", "Lee", "02/01/2026", 3));
  const std::string both_ways =
      "k10: k10.txt: the dates can be read day first or month first; give --dates dmy or "
      "--dates mdy\n";
  const struct {
    const char* lc_time;
    std::vector<std::string> more;
    const char* first_iso;  // the record of 01/02/2026
    std::string err;
  } cases[] = {
      {"en_AU.UTF-8",
       {},
       "2026-02-01",
       "k10: k10.txt: nothing in the file tells whether its dates are day first or month first; "
       "they are read day first, as this desk's date format (en_AU.UTF-8) has them; --dates mdy "
       "reads them the other way\n"},
      {"en_US.UTF-8",
       {},
       "2026-01-02",
       "k10: k10.txt: nothing in the file tells whether its dates are day first or month first; "
       "they are read month first, as this desk's date format (en_US.UTF-8) has them; --dates "
       "dmy reads them the other way\n"},
      {"en_AU.UTF-8", {"--dates", "mdy"}, "2026-01-02", ""},
      {"C", {}, "", both_ways},
      {"C.UTF-8", {}, "", both_ways},
  };
  const std::string kept_lc_all = std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "";
  unsetenv("LC_ALL");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lc_time) + (c.more.empty() ? "" : " --dates"));
    setenv("LC_TIME", c.lc_time, 1);
    std::vector<std::string> args = {"report", "--csv"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(csv_row(r.out, "1").at(17), c.first_iso) << r.out;
  }
  unsetenv("LC_TIME");
  if (!kept_lc_all.empty()) setenv("LC_ALL", kept_lc_all.c_str(), 1);
}

}  // namespace
