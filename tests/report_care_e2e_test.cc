// Runs the built `k10 report` on small caseloads: episodes of care, who needs
// attention and who has ended, dates that read both ways, records with no
// name, one spelling for each client, copies, periods and --as-of.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"

namespace {

k10_result report_on(const std::vector<std::pair<std::string, std::string>>& files,
                     std::vector<std::string> args) {
  scratch_dir dir;
  for (const auto& [name, records] : files) write_file(dir / name, records);
  args.insert(args.begin(), "report");
  return run_k10(dir, "", k10_stdout::file, args);
}

k10_result report_on(const std::string& records, std::vector<std::string> args) {
  return report_on({{"k10.txt", records}}, std::move(args));
}

std::string one_line(std::string text) {
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// Six clients as a Monday's caseload has them: a severe latest total; a rise
// in the current episode; a lapse while distressed; an end while well; a
// client back after two years, worse in this episode though better than at
// the very first; one who rose in an earlier episode only.
const std::string monday =
    visit("Sev", "Ere", "2026-12-13", 45) + visit("Det", "Er", "2026-10-01", 20) +
    visit("Det", "Er", "2026-11-01", 27) + visit("Lap", "Sed", "2026-05-01", 22) +
    visit("End", "Well", "2026-03-01", 30) + visit("End", "Well", "2026-04-01", 15) +
    visit("Re", "Turn", "2024-02-01", 35) + visit("Re", "Turn", "2024-03-01", 15) +
    visit("Re", "Turn", "2026-11-01", 20) + visit("Re", "Turn", "2026-12-01", 28) +
    visit("Old", "Rise", "2025-01-01", 20) + visit("Old", "Rise", "2025-02-01", 29) +
    visit("Old", "Rise", "2026-12-01", 22);

TEST(CareEndToEnd, AttentionListsTheFewMostUrgentFirst) {
  k10_result r = report_on(monday, {"--clients", "--as-of", "2026-12-14"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GT(lines.size(), 16u) << r.out;
  EXPECT_EQ(one_line(r.out).rfind("Call: 3 of 6 clients; lost to follow-up while distressed: 1; to "
                                  "review for closure: 0; ended well: 1 ",
                                  0),
            0u)
      << r.out;
  std::vector<std::string> flagged;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("client ", 0) != 0) ++i;
  // Each row, then its reasons on lines that start with a blank, wrapped.
  for (++i; i < lines.size() && !lines[i].empty();) {
    std::string row = lines[i].substr(0, lines[i].find("  ")) + ":";
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
      row += (row.back() == ':' ? "" : " ") + lines[i].substr(row.back() == ':' ? 0 : 2);
    }
    flagged.push_back(row);
  }
  // Re Turn ended an episode at 15 and came back at 20; Lap Sed, not seen
  // for 227 days, is lost to follow-up, in no list to call.
  EXPECT_EQ(flagged, (std::vector<std::string>{
                         "Sev Ere:  latest total 30 or more",
                         "Re Turn:  significant deterioration; back after 975 days at 20, ended "
                         "at 15; episode 2 since 2026-11-01",
                         "Det Er:  significant deterioration",
                     }))
      << r.out;
  EXPECT_NE(r.out.find("the most recently seen first\n\nclient               latest last seen   "
                       "days\nLap Sed                  22 2026-05-01   227\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Ended well: 1 client not seen for more than 90 days"), std::string::npos);
  EXPECT_NE(one_line(r.out).find("Outcomes: of 5 episodes of care with two assessments or more   "
                                 "improved         2  40%"),
            std::string::npos)
      << r.out;

  // The same in CSV: the current episode's first, latest and change.
  r = report_on(monday, {"--clients", "--csv", "--as-of", "2026-12-14"});
  std::vector<std::string> returned;
  for (const std::string& line : lines_of(r.out)) {
    if (line.rfind("Re,Turn,", 0) == 0) returned.push_back(line);
  }
  ASSERT_EQ(returned.size(), 1u) << r.out;
  EXPECT_EQ(returned[0],
            "Re,Turn,2,2026-11-01,20,2026-12-01,28,moderate,+8,2026-11-01,2026-12-01,"
            "deterioration,13,deterioration return,2,0,0,,2");

  // A period limits the outcomes to the episodes whose latest assessment is in it.
  r = report_on(monday, {"--clients", "--from", "2026-01-01", "--to", "2026-12-14"});
  EXPECT_NE(one_line(r.out).find("Outcomes: of 3 episodes of care with two assessments or more, "
                                 "of those whose latest assessment is from 2026-01-01 to "
                                 "2026-12-14"),
            std::string::npos)
      << r.out;
}

TEST(CareEndToEnd, AReturningClientsHistoryShowsEveryEpisode) {
  k10_result r = report_on(monday, {"--client", "re", "turn"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The heading counts the current episode, then every episode.
  EXPECT_NE(r.out.find("History of Re Turn in k10.txt\n2 in this episode, 2026-11-01 to "
                       "2026-12-01; 4 in 2 episodes since 2024-02-01\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Episode 1 of 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Episode 2 of 2\n"), std::string::npos) << r.out;
  EXPECT_NE(one_line(r.out).find("Episode 1 of 2: first total 35, latest total 15, change -20: "
                                 "significant improvement"),
            std::string::npos)
      << r.out;
  EXPECT_NE(one_line(r.out).find("Episode 2 of 2, the current one: first total 20, latest total "
                                 "28, change +8: significant deterioration"),
            std::string::npos)
      << r.out;

  r = report_on(monday, {"--client", "re", "turn", "--json"});
  std::vector<std::string> seen;  // episode, change from first
  for (const std::string& line : lines_of(r.out)) {
    const nlohmann::json row = nlohmann::json::parse(line);
    seen.push_back(row["episode"].dump() + " " + row["change_from_first"].dump());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1 null", "1 -20", "2 null", "2 8"}));

  // A longer gap keeps one episode, whose change runs from the very first.
  r = report_on(monday, {"--client", "re", "turn", "--episode-gap", "1000"});
  EXPECT_EQ(r.out.find("Episode"), std::string::npos) << r.out;
  EXPECT_NE(one_line(r.out).find("first total 35, latest total 28, change -7"), std::string::npos)
      << r.out;

  r = report_on(monday, {"--client", "re", "turn", "--html"});
  EXPECT_NE(r.out.find(", 2 in this episode, <bdi>2026-11-01</bdi> to <bdi>2026-12-01</bdi>; 4 in "
                       "2 episodes since <bdi>2024-02-01</bdi>."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("<tr class=\"episode\"><td colspan=\"8\">Episode 2 of 2</td></tr>"),
            std::string::npos);
  // A line for each episode, with a gap between them.
  EXPECT_NE(r.out.find("<polyline"), r.out.rfind("<polyline"));
}

// Every date reads day first and month first: the client is judged by the
// later reading, the row says so, and the heading says that --dates decides.
TEST(CareEndToEnd, DatesThatReadBothWaysAreJudgedNotDropped) {
  const std::string records =
      visit("Amb", "Ig", "05/01/2024", 25) + visit("Calm", "One", "03/02/2026", 12);
  k10_result r = report_on(records, {"--clients", "--as-of", "2026-12-14"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = one_line(r.out);
  // Amb Ig, not seen for 957 days at 25, is to review for closure.
  EXPECT_EQ(one_line(r.out).rfind("Call: none of 2 clients; lost to follow-up while distressed: 0; "
                                  "to review for closure: 1; ended well: 1 ",
                                  0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\nAmb Ig                   25 05/01/2024   957\n"), std::string::npos)
      << r.out;
  EXPECT_NE(text.find("For 2 clients the days since the latest assessment depend on whether the "
                      "dates are read day first or month first"),
            std::string::npos)
      << r.out;
  EXPECT_NE(text.find("--dates dmy or --dates mdy decides it."), std::string::npos);
  r = report_on(records, {"--clients", "--html", "--as-of", "2026-12-14"});
  EXPECT_NE(r.out.find("Call: none of 2 clients; lost to follow-up while distressed: 0; to review "
                       "for closure: 1; ended well: 1."),
            std::string::npos);
  EXPECT_EQ(r.out.find("No client needs attention"), std::string::npos);
  // Once the order is given, the days are that reading's, with nothing to say.
  r = report_on(records, {"--clients", "--as-of", "2026-12-14", "--dates", "dmy"});
  EXPECT_NE(r.out.find("\nAmb Ig                   25 05/01/2024  1074\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("both ways"), std::string::npos) << r.out;
}

// Records with no name are each a client of their own, never merged into one
// with a change, outside attention and the outcomes; named once on stderr.
TEST(CareEndToEnd, RecordsWithNoNameStandAlone) {
  const std::string records = visit("", "", "2026-01-01", 10) +
                              visit("Ann", "Lee", "2026-02-01", 20) +
                              visit("", "", "2026-03-01", 50);
  const std::string named =
      "k10: k10.txt: records 1 and 3 have no name; each is a client of its own, outside "
      "attention and the outcomes\n";
  k10_result r = report_on(records, {"--clients", "--csv", "--as-of", "2026-03-02"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, named);
  std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_EQ(rows[2],
            ",,1,2026-01-01,10,2026-01-01,10,well,,2026-01-01,2026-01-01,,60,,1,0,0,"
            "k10.txt record 1,");
  EXPECT_EQ(rows[3],
            ",,1,2026-03-01,50,2026-03-01,50,severe,,2026-03-01,2026-03-01,,1,,1,0,0,"
            "k10.txt record 3,");
  r = report_on(records, {"--clients", "--as-of", "2026-03-02"});
  EXPECT_EQ(one_line(r.out).rfind(
                "Call: none of 1 client;"
                " lost to follow-up while distressed: 0; to review for closure: 0; ended well: 0 ",
                0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("no name: k10.txt record 3"), std::string::npos);
  EXPECT_NE(r.out.find("Outcomes: no episode of care has two assessments or more."),
            std::string::npos);
  // Under --pseudonyms no id is made for them: an empty id, not a client's.
  scratch_dir key_dir;
  r = report_on(records, {"--clients", "--csv", "--pseudonyms", (key_dir / "k.key").string()});
  rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out << r.err;
  EXPECT_EQ(rows[2].substr(0, 3), ",1,");
  EXPECT_EQ(rows[3].substr(0, 3), ",1,");
}

// No client is "0 clients", in the plural: a file with no record, and one
// whose records have no name, which count for no client of attention.
TEST(CareEndToEnd, NoClientIsCountedInThePlural) {
  const std::string heading =
      "Call: none of 0 clients;"
      " lost to follow-up while distressed: 0; to review for closure: 0; ended well: 0";
  for (const std::string& records :
       {std::string(), visit("", "", "2026-01-01", 10) + visit("", "", "2026-03-01", 50)}) {
    SCOPED_TRACE(records.empty() ? "no record" : "records with no name");
    k10_result r = report_on(records, {"--clients", "--as-of", "2026-12-14"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(one_line(r.out).rfind(heading + " ", 0), 0u) << r.out;
    r = report_on(records, {"--clients", "--html", "--as-of", "2026-12-14"});
    EXPECT_NE(r.out.find("<p class=\"count\">" + heading + ".</p>\n"), std::string::npos) << r.out;
  }
  const k10_result r = report_on("", {"--clients", "--html", "--as-of", "2026-12-14"});
  EXPECT_NE(
      r.out.find("<p class=\"meta\">From <span class=\"file-name\"><bdi>k10.txt</bdi></span>, "
                 "0 clients, as of 2026-12-14. Made "),
      std::string::npos)
      << r.out;
}

// A client is named as most of its records spell the names, in every view.
TEST(CareEndToEnd, OneClientOneSpelling) {
  const std::string records = visit("ZO\xc3\x8b", "M\xc3\x9cLLER", "2026-01-01", 20) +
                              visit("Zo\xc3\xab", "M\xc3\xbcller", "2026-02-01", 22) +
                              visit("zo\xc3\xab", "m\xc3\xbcller", "2026-03-01", 24) +
                              visit("Zo\xc3\xab", "M\xc3\xbcller", "2026-04-01", 26);
  const std::string shown = "Zo\xc3\xab";  // and its last name after it
  const std::string last = "M\xc3\xbcller";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--clients"},
        {"--clients", "--html"},
        {"--client", "ZOE\xcc\x88", "m\xc3\xbcLLER"},
        {"--client", "zo\xc3\xab", "m\xc3\xbcller", "--html"}}) {
    const k10_result r = report_on(records, args);
    SCOPED_TRACE(args.back());
    const std::size_t at = r.out.find(shown);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(last, at), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ZO\xc3\x8b"), std::string::npos);
    EXPECT_EQ(r.out.find("zo\xc3\xab"), std::string::npos);
  }
  const k10_result r = report_on(records, {"--clients", "--json"});
  EXPECT_NE(r.out.find("\"first_name\":\"Zo\xc3\xab\",\"last_name\":\"M\xc3\xbcller\""),
            std::string::npos);
}

// The caseload and the history choose the same spelling: the one most records
// have and, among equals, that of the latest assessment by date, whatever the
// order of the file.
TEST(CareEndToEnd, TheCaseloadAndTheHistoryChooseOneSpelling) {
  const struct {
    const char* why;
    std::string records;
    std::string shown;
  } cases[] = {
      {"equals: the latest by date, not in the file",
       visit("ann", "lee", "2026-12-01", 20) + visit("Ann", "Lee", "2026-11-01", 20), "ann lee"},
      {"most records, though not the latest",
       visit("ANN", "LEE", "2026-10-01", 20) + visit("Ann", "Lee", "2026-12-01", 20) +
           visit("ANN", "LEE", "2026-11-01", 20),
       "ANN LEE"},
      {"equals: the latest of each spelling, not its first",
       visit("Ann", "Lee", "2026-09-01", 20) + visit("ANN", "LEE", "2026-10-01", 20) +
           visit("ANN", "LEE", "2026-11-01", 20) + visit("Ann", "Lee", "2026-12-01", 20),
       "Ann Lee"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string first = c.shown.substr(0, 3);
    const std::string last = c.shown.substr(4);
    k10_result r = report_on(c.records, {"--clients", "--csv", "--as-of", "2026-12-14"});
    EXPECT_EQ(csv_row(r.out, first).at(1), last) << r.out;
    r = report_on(c.records, {"--client", "ann", "lee"});
    EXPECT_EQ(r.out.rfind("History of " + c.shown + " in k10.txt\n", 0), 0u) << r.out;
  }
}

// An assessment exactly the episode gap after the one before it is in the
// same episode, in the caseload as in the history; a day more starts a new one.
TEST(CareEndToEnd, TheCaseloadAndTheHistorySplitEpisodesAlike) {
  const struct {
    const char* second;
    std::string episode;
    std::string count;
  } cases[] = {{"2026-10-31", "1", "2"}, {"2026-11-01", "2", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    const std::string records =
        visit("Ann", "Lee", "2026-10-01", 20) + visit("Ann", "Lee", c.second, 26);
    k10_result r = report_on(records, {"--clients", "--csv", "--episode-gap", "30"});
    const std::vector<std::string> header = csv_cells(lines_of(r.out).at(0));
    const std::vector<std::string> row = csv_row(r.out, "Ann");
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == "episode") {
        EXPECT_EQ(row.at(i), c.episode) << r.out;
      } else if (header[i] == "assessments") {
        EXPECT_EQ(row.at(i), c.count) << r.out;
      }
    }
    r = report_on(records, {"--client", "Ann", "Lee", "--episode-gap", "30"});
    EXPECT_EQ(r.out.find("Episode 2 of 2\n") != std::string::npos, c.episode == "2") << r.out;
  }
}

// Two copies of one assessment count once whether they sit in one file or in
// two, and a file joined after another with its byte-order mark reads whole.
TEST(CareEndToEnd, CopiesCountOnceInOneFileOrInTwo) {
  const std::string a = visit("Ann", "Lee", "2026-01-01", 30);
  const std::string b = visit("Ann", "Lee", "2026-02-01", 20);
  const k10_result one = report_on(a + b + a, {"--clients", "--csv"});
  const k10_result two = report_on({{"k10.txt", a + b}, {"copy.txt", a}},
                                   {"--clients", "--csv", "k10.txt", "copy.txt"});
  EXPECT_EQ(one.out, two.out);
  EXPECT_NE(one.out.find("Ann,Lee,2,"), std::string::npos) << one.out;
  EXPECT_EQ(one.err, "k10: k10.txt: 1 record is already earlier in this file; counted once\n");
  EXPECT_EQ(two.err, "k10: copy.txt: 1 record is already in k10.txt; counted once\n");
  // Copies of both kinds in one file: both named.
  const std::string c = visit("Bob", "Ray", "2026-03-01", 25);
  const k10_result mixed = report_on({{"k10.txt", a + b}, {"copy.txt", a + c + c}},
                                     {"--clients", "--csv", "k10.txt", "copy.txt"});
  EXPECT_EQ(mixed.err,
            "k10: copy.txt: 2 records are already in k10.txt, and earlier in this file; counted "
            "once\n");
  const k10_result both = report_on(a + a + b, {"--csv", "k10.txt", "k10.txt"});
  EXPECT_EQ(both.err,
            "k10: k10.txt: 1 record is already earlier in this file; counted once\n"
            "k10: k10.txt: 3 records are already in k10.txt; counted once\n");
  // `cat desk1.txt desk2.txt`, the second saved with a byte-order mark.
  const k10_result joined = report_on(a + "\xef\xbb\xbf" + b, {"--csv"});
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.err, "");
  EXPECT_EQ(lines_of(joined.out).size(), 3u) << joined.out;
}

// A period that holds none of a client's records says how many lie outside
// it; --as-of a day before the latest assessments leaves them out.
TEST(CareEndToEnd, PeriodsAndAsOfDatesExplainThemselves) {
  const std::string records = visit("Ann", "Lee", "2026-01-01", 20) +
                              visit("Ann", "Lee", "2026-03-01", 40) +
                              visit("Bob", "Ray", "2026-02-01", 25);
  k10_result r = report_on(records, {"--client", "Ann", "Lee", "--from", "2026-06-01"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "No records for Ann Lee in k10.txt from 2026-06-01 on; 2 records lie outside that "
            "period.\n");
  r = report_on(records, {"--client", "Ann", "Lee", "--from", "2026-06-01", "--html"});
  EXPECT_NE(r.out.find("no records for this client from 2026-06-01 on; 2 records lie outside"),
            std::string::npos);
  r = report_on(records, {"--clients", "--csv", "--as-of", "2026-02-01"});
  std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  EXPECT_EQ(rows[1].substr(0, 59), "Ann,Lee,1,2026-01-01,20,2026-01-01,20,mild,,2026-01-01,2026");
  EXPECT_EQ(rows[1].find(",-"), std::string::npos) << "no negative days";
  r = report_on(records, {"--clients", "--as-of", "2026-02-01"});
  EXPECT_NE(one_line(r.out).find("As of 2026-02-01: 1 assessment dated after it is left out"),
            std::string::npos)
      << r.out;
}

// A record that a period leaves out because its date is no day is named on
// stderr, and is then nowhere in the caseload: the page has no note of
// an unread date for it.
TEST(CareEndToEnd, ARecordThePeriodLeavesOutIsNotNotedAsUnread) {
  const std::string records = visit("Ann", "Lee", "31/02/2026", 25) +
                              visit("Ann", "Lee", "13/11/2026", 25) +
                              visit("Ann", "Lee", "01/12/2026", 25);
  k10_result r = report_on(records, {"--clients", "--html", "--as-of", "2026-12-14"});
  EXPECT_NE(r.out.find("1 date does not read as a day"), std::string::npos) << r.out;
  r = report_on(records, {"--clients", "--html", "--as-of", "2026-12-14", "--from", "2026-01-01"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "k10: k10.txt: record 1 at byte 0: 31/02/2026 is no day when read day first; shown as "
            "written\n"
            "k10: k10.txt: 1 record is left out of the period, as its date is no day\n");
  EXPECT_EQ(r.out.find("not read as a day"), std::string::npos) << r.out;
}

}  // namespace
