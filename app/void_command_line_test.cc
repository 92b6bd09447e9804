// The command line of k10 void, as k10 reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Runs the whole command line parser with a program name in front, as main gets it. The array has
// no null after its last entry, so parsing must go by the count alone. args is a copy, which
// leaves the table of cases as it was.
command_line parse(std::vector<const char*> args) {
  args.insert(args.begin(), "k10");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// From no options to all but --dates, in different orders; each field is checked in each case, so
// a default that shifts shows up as well as a value put in the wrong place.
TEST(CommandLine, ReadsVoid) {
  const struct {
    std::vector<const char*> args;
    void_action action;
    bool scripted;
    const char* file;
    const char* first;
    const char* last;
    // Compared as typed: the command line does not turn it into a day.
    const char* date;
    std::optional<std::int32_t> total;
    const char* reason;
  } cases[] = {
      {{"void"}, void_action::void_record, false, "k10.txt", "", "", "", std::nullopt, ""},
      {{"void", "--withdraw", "--file", "desk1.txt"},
       void_action::withdraw,
       false,
       "desk1.txt",
       "",
       "",
       "",
       std::nullopt,
       ""},
      {{"void", "--client", "Ann", "Lee", "--date", "01/10/2026", "--reason", "wrong client"},
       void_action::void_record,
       true,
       "k10.txt",
       "Ann",
       "Lee",
       "01/10/2026",
       std::nullopt,
       "wrong client"},
      {{"void", "--reason", "typed twice", "--total", "24", "--date", "2026-11-01", "--withdraw",
        "--client", "Ann", "Lee", "--file", "a.txt"},
       void_action::withdraw,
       true,
       "a.txt",
       "Ann",
       "Lee",
       "2026-11-01",
       24,
       "typed twice"},
      // After "--", which ends the options, a value may start with "-".
      {{"void", "--date", "1/2/2026", "--reason", "typed", "--client", "--", "-Ann", "-Lee"},
       void_action::void_record,
       true,
       "k10.txt",
       "-Ann",
       "-Lee",
       "1/2/2026",
       std::nullopt,
       "typed"},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    // The last argument names the case in a failure message.
    const std::string what = c.args.back();
    // Ends the test at the first case that fails to parse, since its fields would say nothing.
    ASSERT_EQ(line.what, command::void_mark) << what << ": " << line.error;
    EXPECT_EQ(line.voiding.action, c.action) << what;
    EXPECT_EQ(line.voiding.scripted, c.scripted) << what;
    EXPECT_EQ(line.voiding.record_path, c.file) << what;
    EXPECT_EQ(line.voiding.first_name, c.first) << what;
    EXPECT_EQ(line.voiding.last_name, c.last) << what;
    EXPECT_EQ(line.voiding.date, c.date) << what;
    EXPECT_EQ(line.voiding.total, c.total) << what;
    EXPECT_EQ(line.voiding.reason, c.reason) << what;
  }
}

// Each case pins the exact message, and some pin the order of checks: --total 2x fails as a number
// before the want of --client is noticed, while --total 20 gets as far as that. A following option
// is no value, so --client Ann --date leaves the last name missing.
TEST(CommandLine, RejectsMisusedVoid) {
  const struct {
    std::vector<const char*> args;
    // In the last two cases each control character shows as one "?", and so do the three bytes of
    // the one character before Ann. Its literal is split because the A would otherwise be read as
    // another hex digit of the escape.
    const char* error;
  } cases[] = {
      {{"void", "Ann"}, "k10 void takes no argument 'Ann'"},
      {{"void", "--bogus"}, "unknown option '--bogus'"},
      {{"void", "--client", "Ann"}, "--client needs a first and a last name"},
      {{"void", "--client", "Ann", "--date", "1/1/2026"}, "--client needs a first and a last name"},
      {{"void", "--client", "Ann", "Lee", "--date", "1/1/2026"},
       "--client goes with --date and --reason"},
      {{"void", "--client", "Ann", "Lee", "--reason", "x"},
       "--client goes with --date and --reason"},
      {{"void", "--date", "1/1/2026"}, "--date goes with --client"},
      {{"void", "--reason", "x"}, "--reason goes with --client"},
      {{"void", "--total", "20"}, "--total goes with --client"},
      {{"void", "--total", "2x"}, "--total takes a whole number"},
      {{"void", "--total", "99999999999"}, "--total takes a whole number"},
      {{"void", "--total"}, "--total needs a total"},
      {{"void", "--reason"}, "--reason needs a reason"},
      {{"void", "--file"}, "--file needs a record file"},
      {{"void", "--file", ""}, "--file needs a record file"},
      {{"void", "--file", "a.txt", "--file", "b.txt"}, "--file is given twice"},
      {{"void", "--withdraw", "--withdraw"}, "--withdraw is given twice"},
      {{"void", "--dates", "ymd"}, "--dates takes dmy or mdy"},
      {{"void", "--dates"}, "--dates needs dmy or mdy"},
      {{"void", "--dates", "dmy", "--dates", "mdy"}, "--dates is given twice"},
      // What the command line gives is quoted as a terminal can show it.
      {{"void", "--\x1b]0;owned\x07"}, "unknown option '--?]0;owned?'"},
      {{"void",
        "\xe2\x80\xae"
        "Ann"},
       "k10 void takes no argument '?Ann'"},
  };
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    EXPECT_EQ(line.what, command::usage_error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

// Without --dates the order stays unset, apart from either choice. The option also stands without
// --client, as the second case shows.
TEST(CommandLine, ReadsTheDatesOrderOfAVoid) {
  EXPECT_EQ(parse({"void"}).voiding.dates, std::nullopt);
  EXPECT_EQ(parse({"void", "--dates", "dmy"}).voiding.dates, date_order::day_first);
  EXPECT_EQ(parse({"void", "--dates", "mdy", "--client", "Ann", "Lee", "--date", "1/2/2026",
                   "--reason", "x"})
                .voiding.dates,
            date_order::month_first);
}

}  // namespace
