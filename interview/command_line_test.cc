/*
 * Checks how argument lists are read, without running any command. Each case goes through `parse`,
 * which supplies the program name, and then looks at the command chosen and at the report options
 * or error text that came with it. The accepted forms come first, the refused ones after.
 */
#include "interview/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

command_line parse(std::vector<const char*> args) {
  args.insert(args.begin(), "k10");
  // The vector has no closing null pointer, unlike the `argv` of `main`, so the parser must stop
  // at `argc`.
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ReadsTheCommands) {
  EXPECT_EQ(parse({}).what, command::interview);
  EXPECT_EQ(parse({"--help"}).what, command::help);
  EXPECT_EQ(parse({"report", "--help"}).what, command::help);
  EXPECT_EQ(parse({"--version"}).what, command::version);

  const command_line plain = parse({"report"});
  EXPECT_EQ(plain.what, command::report);
  EXPECT_EQ(plain.report.file, "k10.txt");
  EXPECT_FALSE(plain.report.csv);
  EXPECT_FALSE(plain.report.one_client);

  // FILE comes before the options here, and "-Lee" must be read as the last name, not as an
  // unknown option.
  const command_line full = parse({"report", "old.txt", "--csv", "--client", "Ann", "-Lee"});
  EXPECT_EQ(full.what, command::report);
  EXPECT_EQ(full.report.file, "old.txt");
  EXPECT_TRUE(full.report.csv);
  EXPECT_TRUE(full.report.one_client);
  EXPECT_EQ(full.report.first_name, "Ann");
  EXPECT_EQ(full.report.last_name, "-Lee");

  // After "--", a word spelt like an option names a file.
  EXPECT_EQ(parse({"report", "--", "--csv"}).report.file, "--csv");
}

TEST(CommandLine, RejectsMisuse) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"Ann"}, "unknown command 'Ann'"},
      {{"--help", "report"}, "--help takes no arguments"},
      {{"--version", "x"}, "--version takes no arguments"},
      {{"report", "--bogus"}, "unknown option '--bogus'"},
      {{"report", "--csv", "--csv"}, "--csv is given twice"},
      {{"report", "--client", "Ann"}, "--client needs a first and a last name"},
      {{"report", "--client", "A", "B", "--client", "C", "D"}, "--client is given twice"},
      {{"report", "a.txt", "b.txt"}, "only one FILE can be reported"},
  };
  // The expected message also labels a failure, so it shows which row went wrong.
  for (const auto& c : cases) {
    const command_line line = parse(c.args);
    EXPECT_EQ(line.what, command::usage_error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
