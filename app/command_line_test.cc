/*
 * Checks how parse_command_line reads command lines, with most of the weight on the options of k10
 * report. Most tests are tables: each row holds the arguments as typed after the program's name,
 * and a loop passes them through parse and compares the fields of the result, with files_of
 * flattening the file list so that it can be compared in one step. Rows that should fail compare
 * the whole error text, so rewording a message means changing its row here too.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds what main would receive: the program's name goes in front because parse_command_line
// skips argv[0], and without it the first real argument would be lost. `args` is taken by value,
// so the insertion leaves the caller's table row as it was. The array of pointers is gone once
// this returns, but the strings are literals and live on.
command_line parse(std::vector<const char*> args) {
  args.insert(args.begin(), "k10");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// Each FILE as "PATH" or, with a label, "LABEL=PATH".
std::vector<std::string> files_of(const command_line& line) {
  // Keeps the order of the files, which the comparisons rely on. An empty label counts as none, so
  // a file k10.txt labelled north becomes "north=k10.txt" and without the label just "k10.txt".
  std::vector<std::string> files;
  for (const report_file& file : line.report.files) {
    files.push_back(file.label.empty() ? file.path : file.label + "=" + file.path);
  }
  return files;
}

// Several rows turn on where "--" stands. In `--client -- -dash @at` it comes before both names,
// and in `--client Ann -- -Lee -` between them; either way it lets a name start with a dash, and
// the "-" after the names is still a file, standard input. In `report -- --csv` the word becomes a
// file name, so the format stays text. --help wins both before the command and after other
// options.
TEST(CommandLine, ReadsTheCommands) {
  const struct {
    std::vector<const char*> args;
    command what;
    report_view view;
    report_format format;
    // The one file the report should read; k10.txt is what a command line without a FILE gets.
    const char* file;
    const char* first_name;
    const char* last_name;
  } cases[] = {
      {{}, command::interview, report_view::table, report_format::text, "k10.txt", "", ""},
      {{"--help"}, command::help, report_view::table, report_format::text, "k10.txt", "", ""},
      {{"report", "--csv", "--help"},
       command::help,
       report_view::table,
       report_format::text,
       "k10.txt",
       "",
       ""},
      {{"--help", "report"},
       command::help,
       report_view::table,
       report_format::text,
       "k10.txt",
       "",
       ""},
      {{"report", "x", "--version"},
       command::version,
       report_view::table,
       report_format::text,
       "k10.txt",
       "",
       ""},
      {{"report"}, command::report, report_view::table, report_format::text, "k10.txt", "", ""},
      {{"report", "old.txt", "--csv", "--client", "Ann", "Lee"},
       command::report,
       report_view::history,
       report_format::csv,
       "old.txt",
       "Ann",
       "Lee"},
      {{"report", "--client", "--", "-dash", "@at"},
       command::report,
       report_view::history,
       report_format::text,
       "k10.txt",
       "-dash",
       "@at"},
      {{"report", "--client", "Ann", "--", "-Lee", "-"},
       command::report,
       report_view::history,
       report_format::text,
       "-",
       "Ann",
       "-Lee"},
      {{"report", "--clients", "--html", "-"},
       command::report,
       report_view::caseload,
       report_format::html,
       "-",
       "",
       ""},
      {{"report", "--html", "--client", "Ann", "Lee"},
       command::report,
       report_view::history,
       report_format::html,
       "k10.txt",
       "Ann",
       "Lee"},
      {{"report", "--json"},
       command::report,
       report_view::table,
       report_format::json,
       "k10.txt",
       "",
       ""},
      {{"report", "--", "--csv"},
       command::report,
       report_view::table,
       report_format::text,
       "--csv",
       "",
       ""},
      {{"report", "--", "--help"},
       command::report,
       report_view::table,
       report_format::text,
       "--help",
       "",
       ""},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    // The last argument names the row in a failure message. The interview's row has no arguments,
    // and back() on an empty vector is undefined, hence the test.
    const std::string where = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(line.what, c.what) << where << ": " << line.error;
    // For the other commands the remaining columns are only there to fill the row, and are not
    // compared.
    if (c.what != command::report) continue;
    EXPECT_EQ(line.report.view, c.view) << where;
    EXPECT_EQ(line.report.format, c.format) << where;
    // Comparing the whole list, not just its first element, also catches a file too many, such as
    // an option's value taken for a FILE.
    EXPECT_EQ(files_of(line), std::vector<std::string>{c.file}) << where;
    EXPECT_EQ(line.report.first_name, c.first_name) << where;
    EXPECT_EQ(line.report.last_name, c.last_name) << where;
  }
}

// Without --dates the order stays unset instead of falling back to one of the two, so that the
// report can still tell that nobody chose. An order other than the two, such as ymd, is refused
// and not ignored.
TEST(CommandLine, DatesTakeTheOrderGiven) {
  EXPECT_EQ(parse({"report", "--dates", "dmy"}).report.dates, date_order::day_first);
  EXPECT_EQ(parse({"report", "--dates", "mdy"}).report.dates, date_order::month_first);
  EXPECT_EQ(parse({"report"}).report.dates, std::nullopt);
  EXPECT_EQ(parse({"report", "--dates", "ymd"}).what, command::usage_error);
}

// A period's ends: ISO, in the order of --dates wherever it stands, or a
// date that can be read only one way.
TEST(CommandLine, APeriodNamesDays) {
  // 05/01/2026 is 5 January under dmy and 1 May under mdy. 13/01/2026 needs no --dates, as there
  // is no month 13, and 01/01/2026 is the same day both ways. The second row gives --dates after
  // the date it governs, so a date cannot be settled until the whole line has been read. The last
  // row shows that a period of one day is allowed.
  const struct {
    std::vector<const char*> args;
    const char* from;  // YYYY-MM-DD, empty for none, or the usage error
    const char* to;
  } cases[] = {
      {{"report", "--from", "2026-01-05"}, "2026-01-05", ""},
      {{"report", "--from", "05/01/2026", "--dates", "dmy"}, "2026-01-05", ""},
      {{"report", "--dates", "mdy", "--to", "05/01/2026"}, "", "2026-05-01"},
      {{"report", "--from", "13/01/2026", "--to", "2026-12-31"}, "2026-01-13", "2026-12-31"},
      {{"report", "--from", "01/01/2026"}, "2026-01-01", ""},  // both readings agree
      {{"report", "--from", "2026-10-25", "--to", "2026-10-25"}, "2026-10-25", "2026-10-25"},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    // ASSERT ends the test at the first row that does not parse, since the dates below would mean
    // nothing then.
    ASSERT_EQ(line.what, command::report) << line.error;
    // An end that was not given is an empty optional; the check keeps it from being dereferenced
    // and turns it into the "" of the table.
    EXPECT_EQ(line.report.from ? line.report.from->iso() : "", c.from);
    EXPECT_EQ(line.report.to ? line.report.to->iso() : "", c.to);
  }
  // One message covers two cases: 05/01/2026 could be two days, while 31/02/2026 is none, as
  // February has no 31st and there is no month 31. An ISO date is checked against the calendar
  // too, so 2026-02-30 fails. An end one day before the start, 2026-01-31 against 2026-02-01, is
  // already an error.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } misuse[] = {
      {{"report", "--from", "05/01/2026"},
       "--from 05/01/2026 is no single day; write it as YYYY-MM-DD, or give --dates dmy or "
       "--dates mdy"},
      {{"report", "--to", "31/02/2026"},
       "--to 31/02/2026 is no single day; write it as YYYY-MM-DD, or give --dates dmy or "
       "--dates mdy"},
      {{"report", "--from", "2026-02-01", "--to", "2026-01-31"}, "--from is later than --to"},
      {{"report", "--to"}, "--to needs a date"},
      {{"report", "--clients", "--as-of", "2026-02-30"},
       "--as-of 2026-02-30 is no single day; write it as YYYY-MM-DD, or give --dates dmy or "
       "--dates mdy"},
      {{"report", "--from", "2026-01-01", "--from", "2026-01-02"}, "--from is given twice"},
  };
  for (const auto& c : misuse) {
    const command_line line = parse(c.args);
    EXPECT_EQ(line.what, command::usage_error);
    EXPECT_EQ(line.error, c.error);
  }
}

// Every FILE, in the order given, is read.
TEST(CommandLine, ReadsEveryFileGiven) {
  // An option between the files neither ends the list nor changes its order.
  const command_line line = parse({"report", "a.txt", "--clients", "-", "b.txt"});
  ASSERT_EQ(line.what, command::report) << line.error;
  EXPECT_EQ(files_of(line), (std::vector<std::string>{"a.txt", "-", "b.txt"}));
  // Set when the command line names files, which the list alone could not show: k10.txt may be
  // there by default or because it was typed.
  EXPECT_TRUE(line.report.files_named);
}

// --label NAME names the FILE right after it, standard input too; a FILE
// without one keeps none.
TEST(CommandLine, ALabelNamesTheFileAfterIt) {
  // The word after --label is taken as the name whatever it looks like: in `--label --csv a.txt
  // --csv` the first --csv is a label and only the second is the option, so it is not "given
  // twice". A "--" may stand between the name and its file, but a --label that comes after "--" is
  // itself a file. The bytes \xc3\xa9 are é in UTF-8.
  const struct {
    std::vector<const char*> args;
    std::vector<std::string> files;
  } cases[] = {
      {{"report", "--label", "north", "a/k10.txt", "b.txt", "--label", "Sud \xc3\xa9", "-"},
       {"north=a/k10.txt", "b.txt", "Sud \xc3\xa9=-"}},
      {{"report", "--csv", "--label", "odd", "--", "-x.txt"}, {"odd=-x.txt"}},
      {{"report", "--label", "--csv", "a.txt", "--csv"}, {"--csv=a.txt"}},
      {{"report", "--", "--label", "a.txt"}, {"--label", "a.txt"}},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    ASSERT_EQ(line.what, command::report) << line.error;
    EXPECT_EQ(files_of(line), c.files);
  }
}

// The caseload's and the history's own options.
TEST(CommandLine, CaseloadOptionsTakeTheirValues) {
  // Each value differs from its default, so an option that was read but not stored would show.
  // 03/02/2026 tells the two orders apart: under dmy it is 3 February, under mdy it would be 2
  // March.
  command_line line =
      parse({"report", "--clients", "--dates", "dmy", "--as-of", "03/02/2026", "--not-seen", "30",
             "--sort", "seen", "--change-points", "8", "--closure-after", "200"});
  ASSERT_EQ(line.what, command::report) << line.error;
  EXPECT_EQ(line.report.as_of->iso(), "2026-02-03");
  EXPECT_EQ(line.report.not_seen_days, 30);
  EXPECT_EQ(line.report.closure_after_days, 200);
  EXPECT_EQ(line.report.sort, caseload_order::seen);
  EXPECT_EQ(line.report.change.points, 8.0);
  // The same `line` is parsed again with no options but --clients, to check the defaults; the
  // points_given check further down reads this second result too.
  line = parse({"report", "--clients"});
  EXPECT_EQ(line.report.as_of, std::nullopt);
  EXPECT_EQ(line.report.not_seen_days, 90);
  EXPECT_EQ(line.report.closure_after_days, 365);
  EXPECT_EQ(line.report.sort, caseload_order::name);
  // Without --closure-after, a client is never to review for closure before
  // being lost to follow-up.
  EXPECT_EQ(parse({"report", "--clients", "--not-seen", "400"}).report.closure_after_days, 400);
  EXPECT_FALSE(line.report.change.points_given);
  // 40 is the largest number of points accepted; RejectsMisuse has 41, the first one refused. The
  // option works with --client as well as --clients.
  EXPECT_EQ(parse({"report", "--client", "A", "B", "--change-points", "40"}).what, command::report);
}

// Numbers are tried just outside their range (0 and 41) and with trailing characters (9x), which
// must fail and not be read as 9. A word starting with a dash does not count as a name, so
// `--client Ann --csv` lacks its last name.
TEST(CommandLine, RejectsMisuse) {
  // Among the labels, \xc2\x85 is a control character beyond ASCII, \xe2\x80\xae reverses the
  // direction of the text after it, and \xff cannot occur in UTF-8. "file 2 of 2" and "standard
  // input" are refused because the report uses such names for files without a label, and two files
  // sharing a label could not be told apart.
  const struct {
    std::vector<const char*> args;
    // The complete text of `error`, without the hint that main adds after it. Where two options
    // clash, their order in the text need not be the order typed: `--open --json` gives "--json
    // and --open".
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"Ann"}, "unknown command 'Ann'"},
      {{"report", "--bogus"}, "unknown option '--bogus'"},
      {{"report", "--csv", "--csv"}, "--csv is given twice"},
      {{"report", "--csv", "--html", "--clients"}, "--csv and --html do not go together"},
      {{"report", "--json", "--csv"}, "--json and --csv do not go together"},
      {{"report", "--json", "--json"}, "--json is given twice"},
      {{"report", "--html"}, "--html goes with --client or --clients"},
      {{"report", "--client", "Ann"}, "--client needs a first and a last name"},
      {{"report", "--client", "Ann", "--csv"}, "--client needs a first and a last name"},
      {{"report", "--client", "-Ann", "Lee"}, "--client needs a first and a last name"},
      {{"report", "--client", "A", "B", "--client", "C", "D"},
       "only one of --client and --clients can be given"},
      {{"report", "--clients", "--client", "C", "D"},
       "only one of --client and --clients can be given"},
      {{"report", "a.txt", "-", "b.txt", "-"}, "- (standard input) can be read only once"},
      {{"report", "--clients", "--sort", "age"}, "--sort takes name, latest, change or seen"},
      {{"report", "--clients", "--sort"}, "--sort needs name, latest, change or seen"},
      {{"report", "--clients", "--not-seen", "0"},
       "--not-seen takes a whole number from 1 to 36500"},
      {{"report", "--clients", "--not-seen", "9x"},
       "--not-seen takes a whole number from 1 to 36500"},
      {{"report", "--clients", "--change-points", "41"},
       "--change-points takes a whole number from 1 to 40"},
      {{"report", "--clients", "--change-points"}, "--change-points needs a number of points"},
      {{"report", "--clients", "--sort", "seen", "--sort", "name"}, "--sort is given twice"},
      {{"report", "--sort", "seen"}, "--sort goes with --clients"},
      {{"report", "--client", "A", "B", "--not-seen", "5"}, "--not-seen goes with --clients"},
      {{"report", "--client", "A", "B", "--closure-after", "500"},
       "--closure-after goes with --clients"},
      {{"report", "--clients", "--closure-after", "0"},
       "--closure-after takes a whole number from 1 to 36500"},
      {{"report", "--clients", "--closure-after"}, "--closure-after needs a number of days"},
      {{"report", "--clients", "--not-seen", "120", "--closure-after", "100"},
       "--closure-after is fewer days than --not-seen"},
      {{"report", "--csv", "--as-of", "2026-01-01"}, "--as-of goes with --clients"},
      {{"report", "--change-points", "5"}, "--change-points goes with --client or --clients"},
      {{"report", "--label"}, "--label needs a name for the FILE after it"},
      {{"report", "--label", "", "a.txt"}, "--label needs a name for the FILE after it"},
      {{"report", "--label", "a\tb", "a.txt"},
       "--label takes a name in UTF-8 with no control characters"},
      {{"report", "--label", "a\xc2\x85", "a.txt"},
       "--label takes a name in UTF-8 with no control characters"},
      {{"report", "--label", "b\xe2\x80\xae", "a.txt"},
       "--label takes a name in UTF-8 with no control characters"},
      {{"report", "--label", "\xff", "a.txt"},
       "--label takes a name in UTF-8 with no control characters"},
      {{"report", "--label", "file 2 of 2", "a.txt", "b.txt"},
       "--label file 2 of 2 is a name the report gives a file itself"},
      {{"report", "--label", "standard input", "a.txt"},
       "--label standard input is a name the report gives a file itself"},
      {{"report", "--label", "north"}, "--label needs a FILE right after its name"},
      {{"report", "a.txt", "--label", "north", "--"}, "--label needs a FILE right after its name"},
      {{"report", "--label", "north", "--csv", "a.txt"},
       "--label needs a FILE right after its name"},
      {{"report", "--label", "a", "--label", "b", "a.txt"},
       "--label needs a FILE right after its name"},
      {{"report", "--label", "n", "a.txt", "--label", "n", "b.txt"},
       "--label n is given to two files"},
      {{"report", "--open"}, "--open goes with --client or --clients"},
      {{"report", "--html", "--open"}, "--open goes with --client or --clients"},
      {{"report", "--clients", "--open", "--open"}, "--open is given twice"},
      {{"report", "--clients", "--csv", "--open"}, "--csv and --open do not go together"},
      {{"report", "--open", "--json", "--client", "A", "B"},
       "--json and --open do not go together"},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    // EXPECT lets the loop go on, so one run shows every row that fails. The expected text names
    // the row.
    EXPECT_EQ(line.what, command::usage_error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

// --open makes a page, with --html or without; every other report goes to
// standard output.
TEST(CommandLine, OpenShowsAPage) {
  // --open sets the HTML format by itself, and giving --html as well is no conflict. After "--" it
  // is only a file name, so the last row is a plain table with no page to open.
  const struct {
    std::vector<const char*> args;
    bool open;
    report_view view;
  } cases[] = {
      {{"report", "--clients", "--open"}, true, report_view::caseload},
      {{"report", "--open", "--clients", "--html"}, true, report_view::caseload},
      {{"report", "--client", "Ann", "Lee", "--open", "a.txt"}, true, report_view::history},
      {{"report", "--clients", "--html"}, false, report_view::caseload},
      {{"report", "--", "--open"}, false, report_view::table},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    ASSERT_EQ(line.what, command::report) << line.error;
    // open_page is a field of command_line, beside the report's options, because it decides where
    // the page goes and not what is in it.
    EXPECT_EQ(line.open_page, c.open) << c.args.size();
    EXPECT_EQ(line.report.view, c.view);
    // Only rows that open a page have a known format here; the last row is not HTML, so checking
    // it for each row would fail.
    if (c.open) {
      EXPECT_EQ(line.report.format, report_format::html);
    }
  }
}

}  // namespace
