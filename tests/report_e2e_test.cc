// Runs the built `k10 report` and the other commands on small record files.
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
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

k10_result run_with(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

std::string record_of(const std::string& first, const std::string& last, const std::string& date,
                      int answer);

// A page with its style sheet's element as a mark, so that the golden pages
// do not each carry a copy of report/html/style.css; PagesCarryTheStyleSheet
// checks the sheet itself, once.
std::string without_style_sheet(std::string page) {
  const std::string open = "<style>\n";
  const std::string close = "</style>\n";
  const std::size_t from = page.find(open);
  const std::size_t to = page.find(close, from);
  if (from == std::string::npos || to == std::string::npos) return page;
  return page.replace(from, to + close.size() - from, "<style><!-- style.css --></style>\n");
}

// The style element of a page that is the style sheet, as it was given.
std::string style_sheet_of(const std::string& page) {
  const std::size_t from = page.find("<style>\n");
  const std::size_t to = page.find("</style>\n", from);
  if (from == std::string::npos || to == std::string::npos) return std::string();
  return page.substr(from + 8, to - from - 8);
}

// report_caseload.txt holds one client's eight assessments with a rising total,
// a total over 50, an older record with no K6, names with escape sequences, a
// C1 control, a byte that is not UTF-8, and HTML.
TEST(ReportEndToEnd, OutputsMatchTheGoldenFiles) {
  const std::string html_first = "<script>alert(1)</script>";
  const std::string html_last = "\"><img/src=x/onerror=alert(2)>";
  // report_records.txt has only dates such as 01/10/2026, which read either way.
  const std::string either_way =
      "k10: k10.txt: the dates can be read day first or month first; give --dates dmy or "
      "--dates mdy\n";
  // report_caseload.txt's record 15 is an older one with empty details.
  const std::string no_name =
      "k10: k10.txt: record 15 has no name; it is a client of its own, outside attention and "
      "the outcomes\n";
  const struct {
    const char* records;
    std::vector<std::string> args;
    const char* golden;
    std::string err;
  } cases[] = {
      {"report_records.txt", {"report"}, "report_table.out", ""},
      {"report_records.txt", {"report", "--client", "ann", "lee"}, "report_client.out", either_way},
      {"report_records.txt", {"report", "--csv"}, "report_csv.out", either_way},
      {"report_records.txt",
       {"report", "--client", "zoë", "\"Q\"", "--csv"},
       "report_client_csv.out",
       either_way},
      {"report_caseload.txt", {"report"}, "report_caseload_table.out", ""},
      {"report_caseload.txt",
       {"report", "--client", "ANN", "lee", "--dates", "dmy"},
       "report_caseload_client.out",
       ""},
      {"report_caseload.txt",
       {"report", "--client", "Bob", "Ray", "--dates", "dmy"},
       "report_caseload_bob.out",
       ""},
      {"report_caseload.txt",
       {"report", "--clients", "--dates", "dmy"},
       "report_caseload_clients.out",
       no_name},
      {"report_caseload.txt",
       {"report", "--clients", "--csv", "--dates", "dmy"},
       "report_caseload_clients_csv.out",
       no_name},
      {"report_caseload.txt", {"report", "--csv", "--dates", "dmy"}, "report_caseload_csv.out", ""},
      {"report_caseload.txt",
       {"report", "--client", "ann", "lee", "--html", "--dates", "dmy"},
       "report_caseload_client.html",
       ""},
      {"report_caseload.txt",
       {"report", "--clients", "--html", "--dates", "dmy"},
       "report_caseload_clients.html",
       no_name},
      {"report_caseload.txt",
       {"report", "--client", html_first, html_last, "--html", "--dates", "dmy"},
       "report_caseload_html_names.html",
       ""},
      // report_history.txt: dates day first, a form entered late, ISO dates, a
      // date stored as text, 60 assessments, a name of 200 characters.
      {"report_history.txt",
       {"report", "--client", "ann", "long"},
       "report_history_client.out",
       ""},
      {"report_history.txt",
       {"report", "--client", "ann", "long", "--csv"},
       "report_history_client_csv.out",
       ""},
      {"report_history.txt",
       {"report", "--client", "ann", "long", "--html"},
       "report_history_client.html",
       ""},
      {"report_history.txt",
       {"report", "--client", "text", "date", "--html"},
       "report_history_text_dates.html",
       ""},
      {"report_history.txt", {"report", "--clients"}, "report_history_clients.out", ""},
      {"report_history.txt",
       {"report", "--clients", "--csv"},
       "report_history_clients_csv.out",
       ""},
      {"report_history.txt", {"report", "--clients", "--html"}, "report_history_clients.html", ""},
      {"report_history_mdy.txt",
       {"report", "--client", "mo", "first", "--csv"},
       "report_history_mdy_csv.out",
       ""},
  };
  // Pages say when they were made: at this time for every run here.
  setenv("SOURCE_DATE_EPOCH", "1797240600", 1);
  for (const auto& c : cases) {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture(c.records));
    const k10_result r = run_k10(dir, fixture(c.records), k10_stdout::file, c.args);
    EXPECT_EQ(r.status, 0) << c.golden;
    EXPECT_EQ(r.err, c.err) << c.golden;
    const bool page = std::string_view(c.golden).substr(std::strlen(c.golden) - 5) == ".html";
    const std::string out = page ? without_style_sheet(r.out) : r.out;
    EXPECT_TRUE(out == golden(c.golden, out)) << c.golden << ":\n" << out;
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture(c.records)) << "the file was changed";
  }
}

// FILE "-" is standard input, which may be a pipe.
TEST(ReportEndToEnd, DashReadsStandardInput) {
  scratch_dir dir;
  std::string expected = fixture("report_caseload_client.html");
  const std::string file_name = "<span class=\"file-name\"><bdi>k10.txt</bdi></span>";
  expected.replace(expected.find(file_name), file_name.size(),
                   "<span class=\"file-name\"><bdi>standard input</bdi></span>");
  setenv("SOURCE_DATE_EPOCH", "1797240600", 1);  // as the golden page was made
  const k10_result r =
      run_k10(dir, fixture("report_caseload.txt"), k10_stdout::file,
              {"report", "--html", "--client", "ann", "lee", "--dates", "dmy", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(without_style_sheet(r.out) == expected) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt"));
}

// Every page, a history or the caseload, carries report/html/style.css
// inline, byte for byte, as the first style of its head.
TEST(ReportEndToEnd, PagesCarryTheStyleSheet) {
  const std::string sheet = read_file(std::filesystem::path(K10_FIXTURES) / ".." / ".." / "report" /
                                      "html" / "style.css");
  ASSERT_NE(sheet, "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--client", "ann", "lee", "--html", "--dates", "dmy"},
        std::vector<std::string>{"report", "--clients", "--html", "--dates", "dmy"}}) {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture("report_caseload.txt"));
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(style_sheet_of(r.out), sheet) << args[1];
    EXPECT_LT(r.out.find("<head>"), r.out.find("<style>\n"));
    EXPECT_LT(r.out.find("<style>\n"), r.out.find("</head>"));
  }
}

// For names of up to 15 characters, the text forms fit an 80-column terminal.
TEST(ReportEndToEnd, TextFitsEightyColumns) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"report"},
                                               {"report", "--client", "ann", "lee"},
                                               {"report", "--client", "bob", "ray"},
                                               {"report", "--clients"}}) {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture("report_caseload.txt"));
    const k10_result r = run_k10(dir, "", k10_stdout::file, args);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("script") != std::string::npos) continue;  // names of 25 and 30 characters
      // In the list of clients, a latest band of out_of_range (a total over 50,
      // from an older version) is wider than the column of the other four.
      if (args.back() == "--clients" && line.find("out_of_range") != std::string::npos) continue;
      std::size_t width = 0;
      for (char c : line) width += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
      EXPECT_LE(width, 80u) << args.back() << ": " << line;
    }
  }
}

// CSV keeps the bytes as stored, unless it goes to a terminal, where control
// bytes and bytes that are not UTF-8 show as "?", as in the table.
TEST(ReportEndToEnd, CsvIsMaskedOnlyOnATerminal) {
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("report_caseload.txt"));
  const k10_result to_file = run_k10(dir, "", k10_stdout::file, {"report", "--csv"});
  const k10_result to_terminal = run_k10(dir, "", k10_stdout::terminal, {"report", "--csv"});
  EXPECT_EQ(to_terminal.status, 0);
  EXPECT_NE(to_file.out.find("4,\x1b[2J\x1b[31mEve,Mallory"), std::string::npos);
  EXPECT_NE(to_file.out.find("8,Nel\xc2\x85,X\xffY,"), std::string::npos);
  std::string masked = to_file.out;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\x1b", "?"},
                                 {"Nel\xc2\x85", "Nel?"},
                                 {"X\xffY", "X?Y"}}) {
    for (std::size_t at; (at = masked.find(from)) != std::string::npos;)
      masked.replace(at, from.size(), to);
  }
  EXPECT_TRUE(to_terminal.out == masked) << to_terminal.out;
}

// `k10 report | head` ends quietly, as cat does; the interview still says
// that its console went away.
TEST(ReportEndToEnd, ReaderThatGoesAwayEndsTheReportQuietly) {
  scratch_dir dir;
  std::string big;  // 1200 assessments, none a copy of another
  for (int i = 0; i < 1200; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + i / 300, 1 + i / 25 % 12,
                  1 + i / 5 % 5);
    big += record_of("Ann", "Lee", date, 1 + i % 5);
  }
  write_file(dir / "k10.txt", big);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report"}, {"report", "--csv"}, {"--help"}}) {
    const k10_result r = run_k10(dir, "", k10_stdout::closed_pipe, args);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
}

// Dates in older records were stored as typed; every place an HTML page
// shows one, the chart included, shows markup as text.
TEST(ReportEndToEnd, HtmlShowsDatesAsText) {
  assessment client;
  client.first_name = "Ann";
  client.last_name = "Lee";
  client.todays_date = "<b>1/1/1";
  client.answers = {3, 1, 2, 4, 1, 2, 1, 2, 3, 1};
  client.total = 20;
  scratch_dir dir;
  write_file(dir / "k10.txt", format_assessment_record(client) + format_assessment_record(client));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--client", "Ann", "Lee", "--html"},
        std::vector<std::string>{"report", "--clients", "--html"}}) {
    const k10_result r = run_with(dir, args);
    EXPECT_EQ(r.status, 0) << args[1];
    EXPECT_EQ(r.out.find("<b>"), std::string::npos) << args[1];
    EXPECT_NE(r.out.find("&lt;b&gt;1/1/1"), std::string::npos) << args[1];
  }
}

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
            "attention,episode,ended,days_undecided,unnamed_record\r\n"
            "A\xe2\x80\x8dnn,Lee,4,13/12/2026,20,13/12/2026,20,mild,0,2026-12-13,2026-12-13,"
            "no_change,1,,1,0,0,\r\n"
            "Zoe,Lee,1,13/12/2026,20,13/12/2026,20,mild,0,2026-12-13,2026-12-13,,1,,1,0,0,\r\n"
            "Zoe\xcc\x88,lee,3,13/12/2026,20,13/12/2026,20,mild,0,2026-12-13,2026-12-13,no_change,"
            "1,,1,0,0,\r\n");
}

// The record of an assessment with `answers` all the same, as k10 writes it.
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

// The cells of the CSV row that begins with `first`; empty when there is none.
std::vector<std::string> csv_row(const std::string& csv, const std::string& first) {
  std::istringstream rows(csv);
  for (std::string line; std::getline(rows, line);) {
    if (line.rfind(first + ",", 0) != 0) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::istringstream cells_of(line);
    for (std::string cell; std::getline(cells_of, cell, ',');) cells.push_back(cell);
    return cells;
  }
  return {};
}

// The cells of a CSV line, quotes taken off.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back().push_back('"');
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back().push_back(c);
    }
  }
  return cells;
}

// The lines of `text`, without their line ends; a CSV cell may hold a line end
// of its own only in quotes, which the fixtures here do not have.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Each view's JSON Lines hold the CSV's rows: the same fields in the same
// order, numbers as numbers, null where the CSV cell is empty for want of a
// value, text as stored (the CSV's formula guard aside).
TEST(ReportEndToEnd, JsonLinesCarryTheFieldsOfTheCsv) {
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("report_caseload.txt"));
  for (const std::vector<std::string>& view :
       {std::vector<std::string>{}, {"--client", "ann", "lee"}, {"--clients"}}) {
    std::vector<std::string> args = {"report", "--dates", "dmy"};
    args.insert(args.end(), view.begin(), view.end());
    std::vector<std::string> csv_args = args;
    csv_args.push_back("--csv");
    args.push_back("--json");
    const k10_result csv = run_with(dir, csv_args);
    const k10_result json_lines = run_with(dir, args);
    SCOPED_TRACE(view.empty() ? "table" : view.front());
    EXPECT_EQ(json_lines.status, 0) << json_lines.err;
    const std::vector<std::string> rows = lines_of(csv.out);
    const std::vector<std::string> objects = lines_of(json_lines.out);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(objects.size(), rows.size() - 1);
    const std::vector<std::string> header = csv_cells(rows[0]);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const nlohmann::ordered_json object = nlohmann::ordered_json::parse(objects[i]);
      const std::vector<std::string> cells = csv_cells(rows[i + 1]);
      ASSERT_EQ(object.size(), header.size()) << objects[i];
      std::size_t field = 0;
      for (const auto& [name, value] : object.items()) {
        const std::string& cell = cells[field];
        EXPECT_EQ(name, header[field]);
        if (value.is_null()) {
          EXPECT_EQ(cell, "") << name;
        } else if (value.is_boolean()) {
          EXPECT_EQ(cell, value.get<bool>() ? "1" : "0") << name;
        } else if (value.is_number()) {
          EXPECT_EQ(std::stoll(cell), value.get<long long>()) << name;
        } else if (value.get<std::string>().find("\xef\xbf\xbd") == std::string::npos) {
          const std::string text = value.get<std::string>();
          const bool guarded =
              !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
          EXPECT_EQ(cell, (guarded ? "'" : "") + text) << name;
        }
        ++field;
      }
    }
  }
}

// The text of a CSS string as a browser reads it: each escape of up to six hex
// digits, and the one blank that may end it, is its character.
std::string css_text(const std::string& css) {
  std::string text;
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] != '\\') {
      text.push_back(css[i]);
      continue;
    }
    std::size_t digits = 0;
    while (digits < 6 && i + 1 + digits < css.size() &&
           std::isxdigit(static_cast<unsigned char>(css[i + 1 + digits])))
      ++digits;
    const unsigned long code_point = std::stoul(css.substr(i + 1, digits), nullptr, 16);
    i += digits;
    if (i + 1 < css.size() && css[i + 1] == ' ') ++i;
    append_utf8(&text, static_cast<std::uint32_t>(code_point));
  }
  return text;
}

// The name at the top of every printed page keeps every character, the blank
// between the names included.
TEST(ReportEndToEnd, PrintedPagesNameTheClientWhole) {
  scratch_dir dir;
  write_file(dir / "k10.txt", record_of("Zo\xc3\xab", "M\xc3\xbcller", "13/12/2026", 2));
  const k10_result r =
      run_with(dir, {"report", "--client", "zoe\xcc\x88", "M\xc3\x9cLLER", "--html"});
  const std::size_t start = r.out.find("@top-left { content: \"");
  ASSERT_NE(start, std::string::npos) << r.out;
  const std::size_t from = start + std::string("@top-left { content: \"").size();
  const std::string css = r.out.substr(from, r.out.find('"', from) - from);
  EXPECT_EQ(css_text(css), "K10 history of Zo\xc3\xab M\xc3\xbcller");
}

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
  ASSERT_GE(rows.size(), 8u) << r.out;
  EXPECT_NE(rows[3].find("outcome       file"), std::string::npos) << r.out;
  EXPECT_EQ(rows[4].substr(rows[4].size() - 9), "desk1.txt");
  EXPECT_EQ(rows[5].substr(rows[5].size() - 9), "desk3.txt");  // the same day, later in the set
  EXPECT_EQ(rows[7].substr(rows[7].size() - 9), "desk2.txt");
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

// A pseudonymous export holds no name in any view or format, the same ids
// under the same key across files and runs, other ids under another key; a
// key file that others can read, or that holds no key, is refused.
TEST(ReportEndToEnd, PseudonymsHideEveryName) {
  scratch_dir dir;
  write_file(dir / "desk1.txt", record_of("Zo\xc3\xab", "M\xc3\xbcller", "13/01/2026", 3) +
                                    record_of("Xiaoming", "\xe7\x8e\x8b", "14/01/2026", 2));
  write_file(dir / "desk2.txt", record_of("ZO\xc3\x8b", "m\xc3\xbcller", "13/03/2026", 2));
  const std::vector<std::string> name_parts = {"Zo", "ZO", "ller", "Xiaoming", "\xe7\x8e\x8b"};
  const auto ids_in = [](const std::string& csv) {
    std::vector<std::string> ids;
    for (const std::string& line : lines_of(csv)) ids.push_back(csv_cells(line)[0]);
    return ids;
  };
  // Made on first use, readable by its owner alone.
  k10_result r = run_with(dir, {"report", "--clients", "--csv", "--pseudonyms", "clinic.key",
                                "desk1.txt", "desk2.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("clinic.key: made a new key"), std::string::npos) << r.err;
  struct stat key_status {};
  ASSERT_EQ(stat((dir / "clinic.key").c_str(), &key_status), 0);
  EXPECT_EQ(key_status.st_mode & 0777, 0600u);
  EXPECT_EQ(key_status.st_size, 32);
  const std::vector<std::string> ids = ids_in(r.out);
  ASSERT_EQ(ids.size(), 3u) << r.out;  // Zoë's two desks are one client
  std::string zoe;                     // the client with two assessments
  for (const std::string& line : lines_of(r.out)) {
    if (csv_cells(line)[1] == "2") zoe = csv_cells(line)[0];
  }
  EXPECT_EQ(ids[0], "client_id");
  for (const std::string& id : {ids[1], ids[2]}) {
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--clients", "--csv"},
        {"--clients", "--json"},
        {"--clients", "--html"},
        {"--clients"},
        {"--csv"},
        {"--json"},
        {},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER"},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER", "--html"},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER", "--csv"},
        {"--client", "No", "Body"}}) {
    std::vector<std::string> line = {"report", "--pseudonyms", "clinic.key"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"desk1.txt", "desk2.txt"});
    r = run_with(dir, line);
    SCOPED_TRACE(args.empty() ? "table" : args[0] + " " + args.back());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& part : name_parts) {
      EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    }
    if (args.size() > 1 && args[1] == "zo\xc3\xab") {
      EXPECT_NE(r.out.find(zoe), std::string::npos);
    }
  }
  // The same key, the same ids, whatever the files; another key, other ids.
  r = run_with(dir, {"report", "--clients", "--csv", "--pseudonyms", "clinic.key", "desk2.txt"});
  EXPECT_NE(std::find(ids.begin(), ids.end(), ids_in(r.out)[1]), ids.end());
  r = run_with(
      dir, {"report", "--clients", "--csv", "--pseudonyms", "other.key", "desk1.txt", "desk2.txt"});
  for (const std::string& id : ids_in(r.out)) {
    if (id != "client_id") {
      EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
  }
}

// A key file that someone else could have planted, read or swapped, or that
// holds anything but one key, is refused with what is wrong with it, before
// anything is written; none of them waits.
TEST(ReportEndToEnd, KeyFilesThatCannotBeTrustedAreRefused) {
  scratch_dir dir;
  write_file(dir / "desk1.txt", record_of("Ann", "Lee", "2026-01-01", 2));
  const std::string key(32, 'k');
  const std::string open_to_others =
      "can be read or changed by others: make it yours alone (chmod 600)";
  const struct {
    const char* name;
    std::string content;
    mode_t mode;
    const char* reason;
  } files[] = {
      {"empty.key", "", 0600, "is empty"},
      {"31.key", std::string(31, 'k'), 0600, "is not a key of 32 bytes"},
      {"33.key", std::string(33, 'k'), 0600, "is not a key of 32 bytes"},
      {"64.key", std::string(64, 'k'), 0600, "is not a key of 32 bytes"},
      {"640.key", key, 0640, open_to_others.c_str()},
      {"660.key", key, 0660, open_to_others.c_str()},
      {"604.key", key, 0604, open_to_others.c_str()},
      {"644.key", key, 0644, open_to_others.c_str()},
  };
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& f : files) {
    write_file(dir / f.name, f.content);
    ASSERT_EQ(chmod((dir / f.name).c_str(), f.mode), 0);
    refused.emplace_back(f.name, f.reason);
  }
  write_file(dir / "good.key", key);
  ASSERT_EQ(chmod((dir / "good.key").c_str(), 0600), 0);
  std::filesystem::create_symlink("good.key", dir / "link.key");
  std::filesystem::create_symlink("missing.key", dir / "dangling.key");
  ASSERT_EQ(mkfifo((dir / "fifo.key").c_str(), 0600), 0);
  refused.insert(refused.end(), {{"link.key", "is a link: name the key file itself"},
                                 {"dangling.key", "is a link: name the key file itself"},
                                 {"fifo.key", "is not a regular file"}});
  if (geteuid() == 0) {
    write_file(dir / "planted.key", key);
    ASSERT_EQ(chmod((dir / "planted.key").c_str(), 0600), 0);
    ASSERT_EQ(chown((dir / "planted.key").c_str(), 65534, 65534), 0);
    refused.emplace_back("planted.key", "belongs to another user: use a key file of your own");
  }
  for (const auto& [name, reason] : refused) {
    const k10_result r = run_with(dir, {"report", "--csv", "--pseudonyms", name, "desk1.txt"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "k10: " + name + " " + reason + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.key"));
  const k10_result r = run_with(dir, {"report", "--csv", "--pseudonyms", "good.key", "desk1.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// Writes `text` into the pipe at `path` once a reader has opened it; gives up
// after ten seconds, so that a run that never opens it fails a test rather
// than hangs it.
void feed_pipe(const std::filesystem::path& path, const std::string& text) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
}

// With --pseudonyms, nothing a report says names a file or folder of the
// records, which clinics name after their clients: each file is named by its
// place among the files, or by the label given for it, in every view and
// format and in every line on standard error (a file that cannot be read, a
// damaged stretch, an edited total, a date that is no day, duplicates, UTF-16,
// a period, dates that read either way, a pipe).
TEST(ReportEndToEnd, PseudonymousReportsNameNoFile) {
  scratch_dir dir;
  for (const char* folder : {"Zoe Secretname", "Bob Privatus", "Di Widechar", "Cy Eitherway"}) {
    std::filesystem::create_directories(dir / "clients" / folder);
  }
  const std::string first = record_of("Zoe", "Secretname", "13/01/2026", 3);
  std::string edited = record_of("Zoe", "Secretname", "14/02/2026", 2);
  edited.replace(edited.find("...20"), 5, "...24");
  const std::string odd = record_of("Zoe", "Secretname", "06/15/2026", 4);
  write_file(dir / "clients/Zoe Secretname/k10.txt", first + "junk\n" + edited + odd);
  write_file(dir / "clients/Bob Privatus/k10.txt",
             record_of("Bob", "Privatus", "20/01/2026", 1) + first);
  write_file(dir / "clients/Di Widechar/k10.txt", std::string("\xff\xfe"
                                                              "F\0I\0R\0",
                                                              8));
  write_file(dir / "clients/Cy Eitherway/k10.txt", record_of("Cy", "Eitherway", "05/01/2026", 1));
  const std::vector<std::string> files = {
      "clients/Zoe Secretname/k10.txt", "clients/Bob Privatus/k10.txt",
      "clients/Al Gonewell/k10.txt", "clients/Di Widechar/k10.txt"};
  // "clients" alone is the caseload's own word ("3 clients").
  const std::vector<std::string> path_parts = {"Zoe",       "Secretname", "Bob",
                                               "Privatus",  "Gonewell",   "Widechar",
                                               "Eitherway", "clients/",   "k10.txt"};
  const auto names_no_path = [&](const k10_result& r) {
    for (const std::string& part : path_parts) {
      EXPECT_EQ(r.out.find(part), std::string::npos) << part << " on standard output:\n" << r.out;
      EXPECT_EQ(r.err.find(part), std::string::npos) << part << " on standard error:\n" << r.err;
    }
  };
  const auto at = [](std::size_t offset) { return std::to_string(offset); };
  // The files as positions, then with labels for the first two.
  const struct {
    std::vector<std::string> labels;
    std::vector<std::string> names;
  } namings[] = {
      {{"", "", "", ""}, {"file 1 of 4", "file 2 of 4", "file 3 of 4", "file 4 of 4"}},
      {{"north", "south", "", ""}, {"north", "south", "file 3 of 4", "file 4 of 4"}},
  };
  for (const auto& naming : namings) {
    const std::vector<std::string>& n = naming.names;
    const std::string readable = n[0] + ", " + n[1] + ", " + n[3];
    const std::string err =
        "k10: cannot read " + n[2] + ": No such file or directory\n" + "k10: " + n[0] + ": bytes " +
        at(first.size()) + " to " + at(first.size() + 4) + " are damaged; skipped\n" +
        "k10: " + n[0] + ": record 2 at byte " + at(first.size() + 5) +
        ": the total 24 is not the sum of its answers, 20\n" + "k10: " + n[0] +
        ": record 3 at byte " + at(first.size() + 5 + edited.size()) +
        ": 06/15/2026 is no day when read day first; shown as written\n" + "k10: " + n[1] +
        ": 1 record is already in " + n[0] + "; counted once\n" + "k10: " + n[3] +
        ": this file is UTF-16; save it as UTF-8 and try again\n";
    const std::string from = "From <span class=\"file-name\"><bdi>" + readable + "</bdi></span>";
    const struct {
      std::vector<std::string> args;
      std::vector<std::string> shown;  // on standard output
      std::string more_err;
    } cases[] = {
        {{"--clients"}, {}, ""},
        {{"--clients", "--html"}, {from + ", 2 clients"}, ""},
        {{"--csv"}, {"," + n[0] + "\r\n", "," + n[1] + "\r\n"}, ""},
        {{"--json"}, {"\"source\":\"" + n[0] + "\"}", "\"source\":\"" + n[1] + "\"}"}, ""},
        {{"--client", "Zoe", "Secretname"}, {" in " + readable + "\n", "  " + n[0] + "\n"}, ""},
        {{"--client", "Zoe", "Secretname", "--html"},
         {from, "<td><bdi>" + n[0] + "</bdi></td>"},
         ""},
        {{"--clients", "--from", "2026-01-01"},
         {},
         "k10: " + readable + ": 1 record is left out of the period, as its date is no day\n"},
    };
    for (const auto& c : cases) {
      std::vector<std::string> args = {"report", "--pseudonyms", "clinic.key"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!naming.labels[i].empty()) args.insert(args.end(), {"--label", naming.labels[i]});
        args.push_back(files[i]);
      }
      SCOPED_TRACE(n[0] + ": " + c.args.back());
      const k10_result r = run_with(dir, args);
      EXPECT_EQ(r.status, 1);
      // The key was made by the first run, and said so.
      EXPECT_EQ(r.err.substr(r.err.find("k10: cannot read")), err + c.more_err);
      for (const std::string& shown : c.shown) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " not in:\n" << r.out;
      }
      names_no_path(r);
    }
  }
  // One file alone, named by its place, or by its label; and a pipe.
  k10_result r = run_with(
      dir, {"report", "--clients", "--pseudonyms", "clinic.key", "clients/Cy Eitherway/k10.txt"});
  EXPECT_EQ(r.err,
            "k10: file 1 of 1: the dates can be read day first or month first; give --dates dmy "
            "or --dates mdy\n");
  names_no_path(r);
  r = run_with(dir, {"report", "--client", "Cy", "Eitherway", "--pseudonyms", "clinic.key",
                     "--label", "desk 3", "clients/Cy Eitherway/k10.txt"});
  EXPECT_NE(r.out.find(" in desk 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.rfind("k10: desk 3: the dates can be read", 0), 0u) << r.err;
  names_no_path(r);
  ASSERT_EQ(mkfifo((dir / "clients/Cy Eitherway/pipe").c_str(), 0600), 0);
  std::thread writer([&] { feed_pipe(dir / "clients/Cy Eitherway/pipe", first); });
  r = run_with(dir, {"report", "--csv", "--pseudonyms", "clinic.key",
                     "clients/Zoe Secretname/k10.txt", "clients/Cy Eitherway/pipe"});
  writer.join();
  EXPECT_NE(r.err.find("k10: file 1 of 2, file 2 of 2: a pipe is read only once"),
            std::string::npos)
      << r.err;
  names_no_path(r);
  // A label names its file without --pseudonyms too; a file without one keeps its path.
  r = run_with(dir, {"report", "--csv", "--label", "north", "clients/Bob Privatus/k10.txt",
                     "clients/Cy Eitherway/k10.txt"});
  std::vector<std::string> sources;
  for (const std::string& line : lines_of(r.out)) sources.push_back(csv_cells(line).back());
  EXPECT_EQ(sources,
            (std::vector<std::string>{"source", "north", "north", "clients/Cy Eitherway/k10.txt"}));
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
    ASSERT_EQ(cells.size(), 18u) << line;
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
  EXPECT_NE(r.out.find("more than 60 days before\n2026-03-31"), std::string::npos) << r.out;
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

TEST(ReportEndToEnd, DamagedRecordsAreSkippedAndReported) {
  scratch_dir dir;
  write_file(dir / "records.txt", fixture("records_damaged.txt"));
  const k10_result r = run_with(dir, {"report", "--csv", "--dates", "dmy", "records.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n"
      "1,Ann,Lee,01/10/2026,3,4,3,4,3,4,3,4,3,3,34,severe,15,2026-10-01,records.txt\r\n"
      "2,Cy,Dee,03/10/2026,5,4,3,2,1,1,2,3,4,5,30,severe,13,2026-10-03,records.txt\r\n");
  EXPECT_EQ(r.err,
            "k10: records.txt: bytes 2527 to 5032 are damaged; skipped\n"
            "k10: records.txt: bytes 7559 to 8792 are damaged; skipped\n");
}

// Files as other tools leave them: each stretch of damage is one line however
// many record starts it holds, Windows' end-of-file mark is no damage, and a
// file saved as UTF-16 is named as such instead of being called damaged.
TEST(ReportEndToEnd, FilesOtherToolsLeave) {
  const std::string record = fixture("record_ann_lee.txt");
  // The same record on the 14th, the 15th...: another assessment of the same length.
  const auto on_day = [&record](int day) {
    std::string other = record;
    other.replace(other.find("13/12/2026"), 2, std::to_string(day));
    return other;
  };
  const std::string five = record + on_day(14) + on_day(15) + on_day(16) + on_day(17);
  std::string zeroed = five;  // zeros over the second to the fourth record
  zeroed.replace(record.size() + 100, 3 * record.size() - 200, 3 * record.size() - 200, '\0');
  std::string fragments;  // the starts of many records, none whole
  for (std::size_t i = 0; i < 400; ++i) fragments += record.substr(0, 40 + (i * 37) % 2400);
  const std::string bom_le = "\xff\xfe";
  const std::string bom_be = "\xfe\xff";
  const std::string n = std::to_string(record.size());
  std::string edited_total = record;
  edited_total.replace(edited_total.find("...20"), 5, "...24");
  const std::string row = "Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,k10.txt\r\n";
  const auto row_on = [&row](int day) {
    std::string other = row;
    other.replace(8, 2, std::to_string(day));
    other.replace(other.find("2026-12-13"), 10, "2026-12-" + std::to_string(day));
    return other;
  };
  const std::string header =
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n";
  const struct {
    const char* what;
    std::string file;
    int status;
    std::string rows;
    std::string err;
  } cases[] = {
      {"Ctrl-Z at the end", record + "\x1a", 0, "1," + row, ""},
      {"Ctrl-Z before a final LF", record + "\x1a\n", 0, "1," + row, ""},
      {"Ctrl-Z before a final CR LF", record + "\x1a\r\n", 0, "1," + row, ""},
      {"a total edited by hand", edited_total, 1,
       "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,24,mild,6,2026-12-13,k10.txt\r\n",
       "k10: k10.txt: record 1 at byte 0: the total 24 is not the sum of its answers, 20\n"},
      {"k10 appended after a Ctrl-Z", record + "\x1a\r\n" + on_day(14) + "\x1a" + on_day(15), 0,
       "1," + row + "2," + row_on(14) + "3," + row_on(15), ""},
      {"Ctrl-Z before the first record", "\x1a\x1a\n" + record, 0, "1," + row, ""},
      {"Ctrl-Z, then junk", record + "\x1ajunk", 1, "1," + row,
       "k10: k10.txt: bytes " + std::to_string(record.size() + 1) + " to " +
           std::to_string(record.size() + 4) + " are damaged; skipped\n"},
      {"zeros over three records", zeroed, 1, "1," + row + "2," + row_on(17),
       "k10: k10.txt: bytes " + n + " to " + std::to_string(4 * record.size() - 1) +
           " are damaged; skipped\n"},
      {"fragments, then a record", fragments + record, 1, "1," + row,
       "k10: k10.txt: bytes 0 to " + std::to_string(fragments.size() - 1) +
           " are damaged; skipped\n"},
      {"UTF-16, little-endian", bom_le + "F\0I\0R\0", 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
      {"UTF-16, big-endian", bom_be + "\0F\0I\0R", 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    write_file(dir / "k10.txt", c.file);
    const k10_result r = run_with(dir, {"report", "--csv"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.rows.empty() ? "" : header + c.rows) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// Only a regular file is read as a record file, unless it is named on the
// command line as a pipe, as `k10 report <(zcat old.txt.gz)` does; standard
// input that cannot be read is reported as such by both commands.
TEST(ReportEndToEnd, InputThatIsNoFile) {
  const std::string record = fixture("record_ann_lee.txt");
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "k10.txt").c_str(), 0600), 0);
    const k10_result r = run_with(dir, {"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: not a regular file\n");
  }
  {
    scratch_dir dir;
    std::filesystem::create_symlink("/dev/zero", dir / "k10.txt");
    const k10_result r = run_with(dir, {"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: not a regular file\n");
  }
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] { write_file(dir / "pipe", record); });
    const k10_result r = run_with(dir, {"report", "--csv", "pipe"});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // A pipe cannot be read ahead for the order of its dates.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,,pipe\r\n");
    EXPECT_EQ(r.err,
              "k10: pipe: a pipe is read only once, so its dates stay text; give --dates dmy or "
              "--dates mdy\n");
  }
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] { write_file(dir / "pipe", record); });
    const k10_result r = run_with(dir, {"report", "--csv", "--dates", "dmy", "pipe"});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,pipe\r\n");
    EXPECT_EQ(r.err, "");
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"report", "-"}}) {
    scratch_dir dir;
    std::filesystem::create_directory(dir / "stdin");
    const k10_result r = run_k10(dir, k10_stdout::file, args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.err, "k10: cannot read standard input: Is a directory\n") << args.size();
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt"));
  }
}

// A report never calls a record damaged because another run is appending it:
// it waits for the append lock and reads the end of the file again.
TEST(ReportEndToEnd, WaitsForARecordBeingAppended) {
  const std::string record = fixture("record_ann_lee.txt");
  std::string next = record;  // a day later: another assessment
  next.replace(next.find("13/12/2026"), 2, "14");
  scratch_dir dir;
  write_file(dir / "k10.txt", record + next.substr(0, 1000));
  const int fd = open((dir / "k10.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);

  int input_fd = -1;
  const pid_t report = start_k10(dir, &input_fd, {"report", "--csv"}, true);
  close(input_fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int raw = 0;
  EXPECT_EQ(waitpid(report, &raw, WNOHANG), 0) << "the report did not wait for the writer";
  const std::string rest = next.substr(1000);
  EXPECT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(fd);  // lets go of the lock

  EXPECT_EQ(wait_k10(report), 0);
  EXPECT_EQ(read_file(dir / "stderr"), "");
  const std::string row = "Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,k10.txt\r\n";
  EXPECT_EQ(
      read_file(dir / "stdout"),
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n"
      "1," +
          row + "2,Ann,Lee,14/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-14,k10.txt\r\n");
}

// Reports taken again and again while two runs keep saving records.
TEST(ReportEndToEnd, NoFalseDamageWhileOthersSave) {
  scratch_dir shared;
  std::atomic<bool> done{false};
  std::atomic<int> saved{0};
  // Each run saves another assessment, so that no record is a copy of another.
  const auto keep_saving = [&](const std::string& first_name) {
    scratch_dir io;
    for (int n = 0; !done; ++n) {
      std::string answers;
      for (int i = 0, rest = n; i < 10; ++i, rest /= 5)
        answers += " " + std::to_string(1 + rest % 5);
      write_file(io / "stdin", first_name + " Lee 13/12/2026" + answers + "\n");
      if (run_k10_in(shared.path(), io).status == 0) ++saved;
    }
  };
  std::thread writers[] = {std::thread(keep_saving, "Ann"), std::thread(keep_saving, "Bob")};
  scratch_dir io;
  write_file(io / "stdin", "");
  // The work is counted, not timed: a slow machine takes longer, and the bound
  // only keeps a hung run from stalling the suite.
  constexpr int wanted = 20;
  int reports = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while ((reports < wanted || saved < wanted) && std::chrono::steady_clock::now() < give_up) {
    const k10_result r = run_k10_in(shared.path(), io, {"report", "--csv"});
    if (r.status == 1 && r.err == "k10: cannot read k10.txt: No such file or directory\n") continue;
    ++reports;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.status != 0) break;
  }
  done = true;
  for (std::thread& t : writers) t.join();
  EXPECT_GE(reports, wanted);
  EXPECT_GE(saved, wanted);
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
              "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,"
              "iso_date,source\r\n");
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
    EXPECT_NE(
        r.out.find("k10 report [--client FIRST LAST | --clients] [--csv | --html | --json]\n"
                   "                  [--dates dmy | --dates mdy] [--from DATE] [--to DATE]\n"),
        std::string::npos);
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
  ASSERT_GE(rows.size(), 5u) << r.out;
  EXPECT_EQ(rows[2].substr(rows[2].size() - 5), " file") << r.out;
  EXPECT_EQ(rows[3].substr(rows[3].size() - 9), "desk1.txt") << r.out;
  EXPECT_EQ(rows[4].substr(rows[4].size() - 9), "desk2.txt") << r.out;
}

// What the command decides around the views and formats: the ends of a
// period, the caseload's today, the points of a significant change, JSON
// written to a terminal.

// `k10 report` with `args` on a file holding `records`, on 14 December 2026.
k10_result report(const std::string& records, std::vector<std::string> args,
                  k10_stdout out = k10_stdout::file) {
  scratch_dir dir;
  write_file(dir / "k10.txt", records);
  setenv("SOURCE_DATE_EPOCH", "1797240600", 1);
  args.insert(args.begin(), "report");
  const k10_result r = run_k10(dir, "", out, args);
  unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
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

// JSON escapes the C0 controls itself but leaves C1 and bidirectional ones as
// they are: written to a terminal, names show them as "?", as the table does.
TEST(ReportEndToEnd, JsonOnATerminalShowsNoControls) {
  const k10_result r = report(record_of("\xe2\x80\xae"
                                        "43",
                                        "Nel\xc2\x85", "2026-01-10", 2),
                              {"--json"}, k10_stdout::terminal);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"first_name\":\"?43\",\"last_name\":\"Nel?\","), std::string::npos)
      << r.out;
}

}  // namespace
