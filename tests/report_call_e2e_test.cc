// Runs the built `k10 report --clients` on a Monday's caseload of a dozen
// clients, one for each case a clinician calling down the lists meets, and
// reads the three lists back out of every format: who to call, in the order
// to call them, with each reason; who was lost to follow-up while
// distressed; who is to review for closure.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"

namespace {

// The K6's six answers 4 and the other four 1: a K6 of 18 with a K10 of 28.
std::string k6_visit(const std::string& first, const std::string& last, const std::string& date) {
  assessment client;
  client.first_name = first;
  client.last_name = last;
  client.todays_date = date;
  client.answers = {1, 4, 1, 4, 4, 1, 1, 4, 4, 4};
  client.total = 28;
  return format_assessment_record(client);
}

// As of Monday 14 December 2026, dates day first.
const std::string monday =
    // A relapse inside an episode: better by 11 from the first, up 8 on the one before.
    visit("Rel", "Apse", "01/09/2026", 39) + visit("Rel", "Apse", "15/09/2026", 34) +
    visit("Rel", "Apse", "01/10/2026", 30) + visit("Rel", "Apse", "15/11/2026", 20) +
    visit("Rel", "Apse", "29/11/2026", 28) +
    // Ended well at 14, back 566 days later at 28.
    visit("Ret", "Urn", "01/03/2025", 20) + visit("Ret", "Urn", "15/04/2025", 14) +
    visit("Ret", "Urn", "02/11/2026", 28) +
    // Back 5 above where an episode that ended at 22 ended.
    visit("Hig", "Her", "01/01/2026", 30) + visit("Hig", "Her", "01/02/2026", 22) +
    visit("Hig", "Her", "01/11/2026", 27) +
    // A single severe assessment, 51 days ago.
    visit("Sin", "Gle", "24/10/2026", 42) +
    // A K6 of 18 with a K10 of 28, a week ago.
    k6_visit("Kay", "Six", "07/12/2026") +
    // Lost to follow-up for 200 days, severe when last seen; and for 100.
    visit("Two", "Hundred", "28/05/2026", 35) + visit("Hun", "Dred", "05/09/2026", 24) +
    // Gone for 500 days while distressed.
    visit("Five", "Hundred", "01/08/2025", 26) +
    // In care, up 14 to 34 in ten days.
    visit("Ris", "Er", "20/11/2026", 20) + visit("Ris", "Er", "04/12/2026", 34) +
    // Severe, seen yesterday.
    visit("Sev", "Ere", "01/12/2026", 44) + visit("Sev", "Ere", "13/12/2026", 45) +
    // Worse by 7 to 19, in care.
    visit("Det", "Er", "01/11/2026", 12) + visit("Det", "Er", "24/11/2026", 19) +
    // Ended well, 120 days ago; and in care with nothing to call about.
    visit("End", "Well", "01/07/2026", 25) + visit("End", "Well", "16/08/2026", 15) +
    visit("Cal", "M", "01/11/2026", 22) + visit("Cal", "M", "04/12/2026", 21);

// The clients to call, in order, each with its reasons.
const std::vector<std::string> to_call = {
    "Sev Ere: latest total 30 or more",
    "Sin Gle: latest total 30 or more",
    "Ris Er: latest total 30 or more; significant deterioration",
    "Rel Apse: rose 8 since 15/11/2026",
    "Kay Six: K6 18, 13 or more",
    "Ret Urn: back after 566 days at 28, ended at 14; episode 2 since 02/11/2026",
    "Hig Her: back after 273 days at 27, ended at 22; episode 2 since 01/11/2026",
    "Det Er: significant deterioration",
};
const std::vector<std::string> lost = {"Hun Dred", "Two Hundred"};
const std::vector<std::string> closure = {"Five Hundred"};

struct lists {
  std::vector<std::string> call, lost, closure;
};

k10_result monday_report(std::vector<std::string> args) {
  args.insert(args.end(), {"--clients", "--as-of", "2026-12-14"});
  return report(monday, args);
}

// The names in a text table from its heading line on, up to a blank line.
std::vector<std::string> text_names(const std::vector<std::string>& lines, std::size_t header) {
  std::vector<std::string> names;
  for (std::size_t i = header + 1; i < lines.size() && !lines[i].empty(); ++i) {
    names.push_back(lines[i].substr(0, lines[i].find("  ")));
  }
  return names;
}

lists from_text(const std::string& out) {
  const std::vector<std::string> lines = lines_of(out);
  lists found;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("client ", 0) != 0) ++i;
  // Each row, then its reasons on lines that start with two blanks, wrapped.
  for (++i; i < lines.size() && !lines[i].empty();) {
    std::string row = lines[i].substr(0, lines[i].find("  ")) + ":";
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i)
      row += " " + lines[i].substr(2);
    found.call.push_back(row);
  }
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // Each list's heading, a blank line, its columns' heading, its rows.
    if (lines[at].rfind("Lost to follow-up while distressed:", 0) == 0)
      found.lost = text_names(lines, at + 3);
    if (lines[at].rfind("To review for closure:", 0) == 0)
      found.closure = text_names(lines, at + 3);
  }
  return found;
}

// CSV and JSON: each row's attention codes and place in its list.
void put_in_list(std::map<std::pair<int, int>, std::string>* placed, const std::string& name,
                 const std::string& codes, int place) {
  const int list = codes == "not_seen" ? 1 : codes == "review_for_closure" ? 2 : 0;
  (*placed)[{list, place}] = list == 0 ? name + ": " + codes : name;
}

lists from_placed(const std::map<std::pair<int, int>, std::string>& placed) {
  lists found;
  for (const auto& [where, text] : placed) {
    std::vector<std::string>& list = where.first == 0   ? found.call
                                     : where.first == 1 ? found.lost
                                                        : found.closure;
    list.push_back(text);
  }
  return found;
}

// The codes CSV and JSON carry for each reason to call.
std::string codes_of(const std::string& reasons) {
  std::string codes;
  const std::pair<const char*, const char*> words[] = {
      {"latest total 30 or more", "latest_30_or_more"},
      {"significant deterioration", "deterioration"},
      {"rose", "rise_since_previous"},
      {"back after", "return"},
      {"K6", "k6_13_or_more"},
  };
  for (const auto& [sentence, code] : words) {
    if (reasons.find(sentence) == std::string::npos) continue;
    if (!codes.empty()) codes += " ";
    codes += code;
  }
  return codes;
}

std::vector<std::string> as_codes(const std::vector<std::string>& call) {
  std::vector<std::string> coded;
  for (const std::string& line : call) {
    const std::size_t colon = line.find(':');
    coded.push_back(line.substr(0, colon) + ": " + codes_of(line.substr(colon)));
  }
  return coded;
}

lists from_csv(const std::string& out) {
  const std::vector<std::string> lines = lines_of(out);
  const std::vector<std::string> header = csv_cells(lines.at(0));
  const auto column = [&header](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  std::map<std::pair<int, int>, std::string> placed;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = csv_cells(lines[i]);
    const std::string& place = cells.at(column("list_place"));
    if (place.empty()) continue;
    const std::string& codes = cells.at(column("attention"));
    put_in_list(&placed, cells[0] + " " + cells[1], codes, std::stoi(place));
  }
  return from_placed(placed);
}

lists from_json(const std::string& out) {
  std::map<std::pair<int, int>, std::string> placed;
  for (const std::string& line : lines_of(out)) {
    const nlohmann::json row = nlohmann::json::parse(line);
    if (row["list_place"].is_null()) continue;
    const std::string codes = row["attention"].get<std::string>();
    put_in_list(&placed,
                row["first_name"].get<std::string>() + " " + row["last_name"].get<std::string>(),
                codes, row["list_place"].get<int>());
  }
  return from_placed(placed);
}

// The text of each cell of class "name" (the names), and of the last cell of
// each row (the reasons), in the table after the heading `title`.
std::vector<std::string> html_rows(const std::string& page, const std::string& title,
                                   bool with_reasons) {
  std::vector<std::string> rows;
  std::size_t at = page.find("<h2>" + title + "</h2>");
  if (at == std::string::npos) return rows;
  const std::size_t end = page.find("</table>", at);
  const auto strip = [](std::string html) {
    std::string text;
    bool in_tag = false;
    for (const char c : html) {
      if (c == '<') in_tag = true;
      if (!in_tag) text += c;
      if (c == '>') in_tag = false;
    }
    return text;
  };
  while ((at = page.find("<tr><td class=\"name\">", at)) < end) {
    const std::size_t row_end = page.find("</tr>", at);
    const std::size_t name_end = page.find("</td>", at);
    std::string row = strip(page.substr(at, name_end - at));
    // Names are isolated from the text around them.
    row.erase(std::remove_if(row.begin(), row.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              row.end());
    if (with_reasons) {
      const std::size_t last = page.rfind("<td", row_end);
      row += ": " + strip(page.substr(last, row_end - last));
    }
    rows.push_back(row);
    at = row_end;
  }
  return rows;
}

lists from_html(const std::string& page) {
  return {html_rows(page, "Call", true),
          html_rows(page, "Lost to follow-up while distressed", false),
          html_rows(page, "To review for closure", false)};
}

TEST(CallEndToEnd, TheThreeListsHoldTheRightClientsInOrderInEveryFormat) {
  k10_result r = monday_report({});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string heading = lines_of(r.out).at(0) + " " + lines_of(r.out).at(1);
  EXPECT_EQ(heading,
            "Call: 8 of 13 clients; lost to follow-up while distressed: 2; to review for "
            "closure: 1; ended well: 1");
  lists found = from_text(r.out);
  EXPECT_EQ(found.call, to_call) << r.out;
  EXPECT_EQ(found.lost, lost) << r.out;
  EXPECT_EQ(found.closure, closure) << r.out;

  r = monday_report({"--html"});
  found = from_html(r.out);
  EXPECT_EQ(found.call, to_call);
  EXPECT_EQ(found.lost, lost);
  EXPECT_EQ(found.closure, closure);

  const std::vector<std::string> coded = as_codes(to_call);
  const std::vector<std::string> lost_coded = {"Hun Dred", "Two Hundred"};
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "CSV");
    r = monday_report({json ? "--json" : "--csv"});
    found = json ? from_json(r.out) : from_csv(r.out);
    EXPECT_EQ(found.call, coded) << r.out;
    EXPECT_EQ(found.lost, lost_coded) << r.out;
    EXPECT_EQ(found.closure, closure) << r.out;
  }
}

// A first or only assessment shows no change: a mark in text and HTML, an
// empty CSV cell, null in JSON; never the 0 that reads as stable. The
// summary names the episodes it could not judge.
TEST(CallEndToEnd, AnAssessmentAloneShowsNoChangeAnywhere) {
  k10_result r = monday_report({});
  const std::vector<std::string> lines = lines_of(r.out);
  const auto row_of = [&lines](const std::string& start) {
    for (const std::string& line : lines) {
      if (line.rfind(start, 0) == 0 && line.find("/2026") != std::string::npos) return line;
    }
    return std::string();
  };
  EXPECT_EQ(words_of(row_of("Sin Gle ")),
            (std::vector<std::string>{"Sin", "Gle", "1", "42", "42", "severe", "\u2013",
                                      "24/10/2026", "51"}))
      << r.out;
  EXPECT_NE(r.out.find("\nSin Gle                  42      \u2013    51\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Outcomes: of 8 episodes of care with two assessments or more"),
            std::string::npos)
      << r.out;
  std::string text = r.out;
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find("7 episodes of care have one assessment, so no change could judge them: 2 "
                      "of them severe."),
            std::string::npos)
      << r.out;

  r = monday_report({"--csv"});
  std::vector<std::string> single = csv_row(r.out, "Sin");
  ASSERT_GT(single.size(), 11u) << r.out;
  EXPECT_EQ(single[8], "");   // change
  EXPECT_EQ(single[11], "");  // outcome
  r = monday_report({"--json"});
  for (const std::string& line : lines_of(r.out)) {
    const nlohmann::json row = nlohmann::json::parse(line);
    const bool alone = row["assessments"] == 1;
    EXPECT_EQ(row["change"].is_null(), alone) << line;
    EXPECT_EQ(row["outcome"].is_null(), alone) << line;
  }
  r = monday_report({"--html"});
  EXPECT_NE(r.out.find("<td class=\"number\">\u2013</td>"), std::string::npos);
  EXPECT_EQ(r.out.find("<td class=\"number\">0</td>"), std::string::npos);
  EXPECT_NE(r.out.find("7 episodes of care have one assessment"), std::string::npos);
}

// --closure-after moves the line between lost and to review for closure, and
// --not-seen the line between in care and lost.
TEST(CallEndToEnd, TheDaysAllowedDecideWhoHasGone) {
  k10_result r = monday_report({"--closure-after", "150"});
  lists found = from_text(r.out);
  EXPECT_EQ(found.lost, std::vector<std::string>{"Hun Dred"}) << r.out;
  EXPECT_EQ(found.closure, (std::vector<std::string>{"Two Hundred", "Five Hundred"})) << r.out;
  r = monday_report({"--not-seen", "30"});
  found = from_text(r.out);
  // Sin Gle, 51 days unseen, has gone from the list to call.
  EXPECT_EQ(found.lost,
            (std::vector<std::string>{"Ret Urn", "Hig Her", "Sin Gle", "Hun Dred", "Two Hundred"}))
      << r.out;
}

}  // namespace

namespace {

// --as-of leaves out an assessment whose date lies after it in every reading,
// even when nothing decides whether the file's dates are day first or month
// first, and names it; the days since the latest are never negative.
TEST(CallEndToEnd, AsOfLeavesOutWhatLiesAfterItInEveryReading) {
  // Every date reads both ways. 05/01/2026 is 5 January or 1 May and
  // 03/02/2026 3 February or 2 March, both after 2 January; 01/02/2026 is
  // 1 February or 2 January, which is not.
  const std::string records = visit("Ann", "Lee", "05/01/2026", 25) +
                              visit("Ann", "Lee", "03/02/2026", 34) +
                              visit("Bob", "Ray", "01/02/2026", 20);
  k10_result r = report(records, {"--clients", "--csv", "--as-of", "2026-01-02"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const std::vector<std::string> bob = csv_cells(lines[1]);
  EXPECT_EQ(bob[0], "Bob");
  EXPECT_EQ(bob[12], "0");  // seen on the as-of day in one reading, never -30
  EXPECT_EQ(bob[16], "1");  // the days rest on a reading
  EXPECT_NE(r.err.find("k10: k10.txt: 2 records are left out, as their dates lie after --as-of "
                       "2026-01-02 whichever way they are read\n"),
            std::string::npos)
      << r.err;
  r = report(records, {"--clients", "--as-of", "2026-01-02"});
  std::string text = r.out;
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find("As of 2026-01-02: 2 assessments dated after it are left out"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Ann Lee"), std::string::npos) << r.out;

  // A day the file decides, one after the caseload's today: seen today, not -1.
  r = report(visit("Cy", "Moe", "2026-12-15", 22), {"--clients", "--csv"});
  lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(csv_cells(lines[1])[12], "0") << r.out;
}

}  // namespace
