// The formats of k10 report run end to end: the golden outputs, what each format does with what it
// is given, and the command line.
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
