/*
 * Turns the program's arguments into a `command_line` value: the command to run, with the options
 * of a report or the text of a usage error. `parse_command_line` settles the first argument itself
 * and hands what follows `report` to `parse_report`. Nothing is printed and no file is opened
 * here; the first misuse found ends the parsing and is returned like any other result.
 */
#include "interview/command_line.h"

#include <vector>

const std::string_view usage_text =
    "Usage: k10\n"
    "       k10 report [--client FIRST LAST] [--csv] [FILE]\n"
    "       k10 --help | --version\n"
    "\n"
    "With no arguments, k10 runs one K10 assessment at the console and appends\n"
    "its record to k10.txt in the working directory.\n"
    "\n"
    "k10 report reads the records in FILE (k10.txt by default) and shows them as\n"
    "a table, one row per record, with each client's change since the previous one.\n"
    "  --client FIRST LAST  only this client's records, with a chart of the totals\n"
    "  --csv                comma-separated values, for a spreadsheet\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the work was done, 1 when it failed, 2 for a usage error.\n";

// K10_VERSION must be a string literal, since it is joined to its neighbours at compile time.
const std::string_view version_text = "k10 " K10_VERSION "\n";

const std::string_view usage_hint = "Try 'k10 --help' for more information.";

namespace {

// Starts from a fresh `command_line`, so options read before the misuse are dropped.
command_line usage_error(std::string error) {
  command_line line;
  line.what = command::usage_error;
  line.error = std::move(error);
  return line;
}

command_line parse_report(const std::vector<std::string_view>& args) {
  command_line line;
  line.what = command::report;
  report_options& report = line.report;
  // Kept apart from `report.file`, which already holds a default name and so cannot show whether a
  // FILE was given.
  bool file_given = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--csv") {
      if (report.csv) return usage_error("--csv is given twice");
      report.csv = true;
    } else if (!options_done && arg == "--client") {
      if (report.one_client) return usage_error("--client is given twice");
      // Both names must follow: for `--client Ann`, `i` is 0 and the size 2, so 0 + 2 >= 2 refuses
      // it; a second name makes the size 3 and passes.
      if (i + 2 >= args.size()) {
        return usage_error("--client needs a first and a last name");
      }
      report.one_client = true;
      // Taken as they stand, before any test for options, so a name may begin with a dash, even
      // after no "--".
      report.first_name = args[++i];
      // A lone "-" is too short to be an option and is taken as FILE, as is everything after "--".
      report.last_name = args[++i];
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + std::string(arg) + "'");
    } else {
      if (file_given) return usage_error("only one FILE can be reported");
      file_given = true;
      report.file = arg;
    }
  }
  return line;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (args.empty()) return command_line{};

  const std::string_view first = args[0];
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (first == "report") {
    // Help is given only when `--help` stands alone after `report`; beside other arguments it is
    // refused as an unknown option.
    if (rest.size() == 1 && rest[0] == "--help") return command_line{command::help, {}, {}};
    return parse_report(rest);
  }
  if (first == "--help" || first == "--version") {
    if (!rest.empty()) return usage_error(std::string(first) + " takes no arguments");
    return command_line{first == "--help" ? command::help : command::version, {}, {}};
  }
  if (first.size() > 1 && first[0] == '-') {
    return usage_error("unknown option '" + std::string(first) + "'");
  }
  return usage_error("unknown command '" + std::string(first) + "'");
}
