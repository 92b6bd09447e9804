// k10 report on several files read as one set of records: clients matched across spellings, copies
// counted once.
#include <fcntl.h>
#include <gtest/gtest.h>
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

// A client is the same client however the names were typed: composed or
// decomposed, in any letter case, records written before names were
// normalised included.
TEST(ReportEndToEnd, ClientsMatchAfterNormalisationCaseFoldingAndInvisibles) {
  const auto record = [](const std::string& first, const std::string& last) {
    assessment client;
    client.first_name = first;
    client.last_name = last;
    client.todays_date = "13/12/2026";
    client.answers = {3, 1, 2, 4, 1, 2, 1, 2, 3, 1};
    client.total = 20;
    return format_assessment_record(client);
  };
  scratch_dir dir;
  // Records that older versions let through with invisible characters in a
  // name (a variation selector, a combining grapheme joiner, a zero-width
  // joiner) are the client they look like.
  write_file(dir / "k10.txt", record("Zo\xc3\xab", "Lee") + record("ZO\xc3\x8b", "LEE") +
                                  record("Zoe\xcc\x88", "lee") + record("Zoe", "Lee") +
                                  record("Ann", "Lee") + record("Ann\xef\xb8\x8f", "Lee") +
                                  record("An\xcd\x8fn", "Lee") + record("A\xe2\x80\x8dnn", "Lee"));
  const struct {
    const char* first;
    std::vector<std::string> numbers;
  } clients[] = {
      {"zo\xc3\xab", {"1", "2", "3"}},           {"ZOE\xcc\x88", {"1", "2", "3"}},
      {"Zo\xc3\xab", {"1", "2", "3"}},           {"ann", {"5", "6", "7", "8"}},
      {"A\xe2\x80\x8bnn", {"5", "6", "7", "8"}},
  };
  for (const auto& c : clients) {
    const k10_result r = run_with(dir, {"report", "--client", c.first, "LEE", "--csv"});
    EXPECT_EQ(r.status, 0) << c.first;
    std::istringstream rows(r.out);
    std::string line;
    std::vector<std::string> numbers;
    std::getline(rows, line);
    while (std::getline(rows, line)) numbers.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(numbers, c.numbers) << c.first;
  }
  // Each client is named as its records spell it, the latest of equals: every
  // spelling here is as frequent as the others, on one day.
  const k10_result r = run_with(dir, {"report", "--clients", "--csv", "--as-of", "2026-12-14"});
  EXPECT_EQ(r.out,
            "first_name,last_name,assessments,first_date,first_total,latest_date,latest_total,"
            "latest_band,change,first_iso_date,latest_iso_date,outcome,days_since_latest,"
            "attention,episode,ended,days_undecided,unnamed_record,list_place\r\n"
            "A\xe2\x80\x8dnn,Lee,4,13/12/2026,20,13/12/2026,20,mild,0,2026-12-13,2026-12-13,"
            "no_change,1,,1,0,0,,\r\n"
            "Zoe,Lee,1,13/12/2026,20,13/12/2026,20,mild,,2026-12-13,2026-12-13,,1,,1,0,0,,\r\n"
            "Zoe\xcc\x88,lee,3,13/12/2026,20,13/12/2026,20,mild,0,2026-12-13,2026-12-13,no_change,"
            "1,,1,0,0,,\r\n");
}

// Three desks' files and a copy of one with other line ends and a byte-order
// mark: one set of records in every view and format, each record once, one
// line for the copy's duplicates, and each row's file.
TEST(ReportEndToEnd, SeveralFilesAreOneSetOfRecords) {
  scratch_dir dir;
  const std::string desk1 =
      record_of("Ann", "Lee", "13/01/2026", 3) + record_of("Bob", "Ray", "14/01/2026", 2);
  std::string copy = "\xef\xbb\xbf";
  for (const char c : desk1) {
    if (c == '\n') copy += '\r';
    copy += c;
  }
  write_file(dir / "desk1.txt", desk1);
  write_file(dir / "desk2.txt",
             record_of("Ann", "Lee", "13/03/2026", 2) + record_of("Cy", "Moe", "15/02/2026", 4));
  // Ann again on the day of her first visit, with other answers: a second assessment.
  write_file(dir / "desk3.txt",
             record_of("ann", "LEE", "13/02/2026", 4) + record_of("Ann", "Lee", "13/01/2026", 1));
  write_file(dir / "copy.txt", copy);
  const std::vector<std::string> files = {"desk1.txt", "desk2.txt", "desk3.txt", "copy.txt"};
  const auto run_on_files = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    args.insert(args.end(), files.begin(), files.end());
    return run_with(dir, args);
  };
  const std::string duplicates =
      "k10: copy.txt: 2 records are already in desk1.txt; counted once\n";
  for (const std::string format : {"--csv", "--json", "--html", ""}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = {"--clients", "--as-of", "2026-12-14"};
    if (!format.empty()) args.push_back(format);
    const k10_result r = run_on_files(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, duplicates);
    if (format == "--csv") {
      const std::vector<std::string> ann = csv_row(r.out, "Ann");
      ASSERT_GE(ann.size(), 9u) << r.out;
      EXPECT_EQ(ann[2], "4");  // assessments, across the desks
      EXPECT_EQ(ann[3], "13/01/2026");
      EXPECT_EQ(ann[5], "13/03/2026");
      EXPECT_EQ(lines_of(r.out).size(), 4u);
    }
  }
  k10_result r = run_on_files({"--csv"});
  std::vector<std::string> sources;
  for (const std::string& line : lines_of(r.out)) sources.push_back(csv_cells(line)[18]);
  EXPECT_EQ(sources, (std::vector<std::string>{"source", "desk1.txt", "desk1.txt", "desk2.txt",
                                               "desk2.txt", "desk3.txt", "desk3.txt"}));
  r = run_on_files({"--client", "Ann", "Lee"});
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_GE(rows.size(), 9u) << r.out;
  EXPECT_NE(rows[4].find("outcome       file"), std::string::npos) << r.out;
  EXPECT_EQ(rows[5].substr(rows[5].size() - 9), "desk1.txt");
  EXPECT_EQ(rows[6].substr(rows[6].size() - 9), "desk3.txt");  // the same day, later in the set
  EXPECT_EQ(rows[8].substr(rows[8].size() - 9), "desk2.txt");
  r = run_on_files({"--client", "Ann", "Lee", "--html"});
  EXPECT_NE(r.out.find("<th>File</th>"), std::string::npos);
  EXPECT_NE(r.out.find("<td><bdi>desk3.txt</bdi></td>"), std::string::npos);
  // A file that cannot be read is named; the others are still reported.
  r = run_with(dir, {"report", "--clients", "--csv", "desk1.txt", "missing.txt", "desk2.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot read missing.txt: No such file or directory\n");
  EXPECT_EQ(csv_row(r.out, "Ann")[2], "2");
  // One file alone: no duplicates to tell, and the history names no file.
  r = run_with(dir, {"report", "--client", "Ann", "Lee", "desk1.txt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find(" file\n"), std::string::npos) << r.out;
}

// Files are read one after another, never all open at once: 2,000 of them
// under a limit of 256 open files give the whole caseload, their dates
// scanned ahead as for one file.
TEST(ReportEndToEnd, AnyNumberOfFiles) {
  scratch_dir dir;
  constexpr int file_count = 2000;
  constexpr int client_count = 4;
  const char* const clients[client_count] = {"Ann", "Bob", "Cy", "Di"};
  // File i holds client i % 4 on a day that comes later with every file:
  // 96 files a year, 8 a month; the first 12 days are day first only.
  const auto date_of = [](int i) {
    char date[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + i % 8 + 12 * (i / 8 % 2), 1 + i / 16 % 6,
                  2000 + i / 96);
    return std::string(date);
  };
  // A year between June and January is one episode of care.
  std::vector<std::string> args = {"report", "--clients", "--csv", "--episode-gap", "365"};
  for (int i = 0; i < file_count; ++i) {
    const std::string name = "desk" + std::to_string(i) + ".txt";
    write_file(dir / name, record_of(clients[i % client_count], "Lee", date_of(i), 1 + i % 5));
    args.push_back(name);
  }
  const k10_result r = run_k10_with_open_files(dir, args, 256);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty()) << r.err.substr(0, 400);
  ASSERT_EQ(lines_of(r.out).size(), 1u + client_count) << r.out;
  for (int c = 0; c < client_count; ++c) {
    const int last = file_count - client_count + c;
    const std::vector<std::string> row = csv_row(r.out, clients[c]);
    ASSERT_GE(row.size(), 10u) << clients[c];
    EXPECT_EQ(row[2], std::to_string(file_count / client_count)) << clients[c];
    EXPECT_EQ(row[3], date_of(c));
    EXPECT_EQ(row[5], date_of(last));
    EXPECT_EQ(row[6], std::to_string(10 * (1 + last % 5)));
  }
}

// Only the same assessment is counted once across files: the same client
// with the same answers on another day, or on the same day with the same
// total from answers in another order, is another assessment. A file that
// repeats records of several is told where each was first, and a copy is
// told even when it is the only other file.
TEST(ReportEndToEnd, OnlyTheSameAssessmentIsADuplicate) {
  const auto with_answers = [](const std::string& date, std::array<std::int32_t, 10> answers) {
    assessment client;
    client.first_name = "Ann";
    client.last_name = "Lee";
    client.todays_date = date;
    client.answers = answers;
    client.total = total_score(answers);
    return format_assessment_record(client);
  };
  const std::string a = with_answers("13/01/2026", {1, 2, 3, 4, 5, 5, 4, 3, 2, 1});
  const std::string b = record_of("Bob", "Ray", "14/01/2026", 2);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t rows;
    std::string err;
  } cases[] = {
      {"the same answers on another day",
       {{"desk1.txt", record_of("Ann", "Lee", "13/01/2026", 3)},
        {"desk2.txt", record_of("Ann", "Lee", "14/01/2026", 3)}},
       2,
       ""},
      {"the same day and total, the answers in another order",
       {{"desk1.txt", a},
        {"desk2.txt", with_answers("13/01/2026", {5, 4, 3, 2, 1, 1, 2, 3, 4, 5})}},
       2,
       ""},
      {"a copy, the only other file",
       {{"desk1.txt", a + b}, {"copy.txt", a + b}},
       2,
       "k10: copy.txt: 2 records are already in desk1.txt; counted once\n"},
      {"a file repeating two others",
       {{"desk1.txt", a}, {"desk2.txt", b}, {"desk3.txt", b + a}},
       2,
       "k10: desk3.txt: 2 records are already in desk1.txt and desk2.txt; counted once\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    std::vector<std::string> args = {"report", "--csv"};
    for (const auto& [name, records] : c.files) {
      write_file(dir / name, records);
      args.push_back(name);
    }
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.out).size(), c.rows + 1) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
  // A history over two files shows the file of each assessment.
  scratch_dir dir;
  write_file(dir / "desk1.txt", record_of("Ann", "Lee", "13/01/2026", 3));
  write_file(dir / "desk2.txt", record_of("Ann", "Lee", "14/02/2026", 2));
  const k10_result r =
      run_with(dir, {"report", "--client", "Ann", "Lee", "desk1.txt", "desk2.txt"});
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_GE(rows.size(), 6u) << r.out;
  EXPECT_EQ(rows[3].substr(rows[3].size() - 5), " file") << r.out;
  EXPECT_EQ(rows[4].substr(rows[4].size() - 9), "desk1.txt") << r.out;
  EXPECT_EQ(rows[5].substr(rows[5].size() - 9), "desk2.txt") << r.out;
}

}  // namespace
