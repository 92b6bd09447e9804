/*
 * Turns the arguments k10 was started with into one command_line value, and holds the fixed texts
 * that help, version and usage errors print. parse_command_line first looks for --help and
 * --version, then picks the command from the first argument and leaves the rest to parse_report or
 * parse_void, which fill in their part of the result and return an error text, empty on success.
 * Failures leave through usage_error, so a caller has to look only at `what` to know which other
 * fields count.
 */
#include "app/command_line.h"

#include <vector>

#include "app/report_command_line.h"
#include "app/void_command_line.h"
#include "report/views/safe_text.h"

// The compiler joins these adjacent literals into one, so each line needs its own \n. The defaults
// quoted here (90, 365) are plain text, not taken from report_options, so a change there has to be
// repeated here, and the same goes for the exit statuses that main returns. A const at namespace
// scope is local to its file unless already declared extern, so the include of command_line.h is
// what lets main.cc link to these three texts.
const std::string_view usage_text =
    "Usage: k10\n"
    "       k10 report [--client FIRST LAST | --clients] [--csv | --html | --json]\n"
    "                  [--dates dmy | --dates mdy] [--from DATE] [--to DATE]\n"
    "                  [--change-points N] [--episode-gap DAYS] [--as-of DATE]\n"
    "                  [--not-seen DAYS] [--closure-after DAYS]\n"
    "                  [--sort name|latest|change|seen]\n"
    "                  [--pseudonyms KEYFILE] [--voids FILE] [--with-voided]\n"
    "                  [--open] [[--label NAME] FILE...]\n"
    "       k10 void [--withdraw] [--file FILE] [--dates dmy | --dates mdy]\n"
    "                [--client FIRST LAST --date DATE --reason TEXT [--total N]]\n"
    "       k10 --help | --version\n"
    "\n"
    "With no arguments, k10 runs one K10 assessment at the console and appends\n"
    "its record to k10.txt in the working directory.\n"
    "\n"
    "k10 report reads the records in every FILE as one set (k10.txt by default;\n"
    "- reads standard input; a record found twice, in one file or in two, counts\n"
    "once) and shows them as a table, one row per record, with the K6 and each\n"
    "client's change since the previous record.\n"
    "  --client FIRST LAST  this client's history, with a chart of the totals and\n"
    "                       each change from the first of its episode of care,\n"
    "                       classified\n"
    "  --clients            the caseload: the clients in care to call and why\n"
    "                       (latest total 30 or more, a significant deterioration,\n"
    "                       a significant rise since the assessment before, a\n"
    "                       return, a K6 of 13 or more), most urgent first; those\n"
    "                       lost to follow-up with a latest total of 20 or more;\n"
    "                       those to review for closure; who ended well; then one\n"
    "                       row per client, then how many episodes of care\n"
    "                       improved, did not change or deteriorated\n"
    "  --csv                comma-separated values, for a spreadsheet; iso_date\n"
    "                       is the date as YYYY-MM-DD\n"
    "  --html               a page to open in a browser and print (with --client\n"
    "                       or --clients)\n"
    "  --open               write the page (--html, which it implies) to a new file\n"
    "                       that only you can read, among your temporary files,\n"
    "                       open it in the browser and say where it is\n"
    "  --json               JSON Lines, one object per row with the fields of the\n"
    "                       CSV, for a program or a database\n"
    "  --dates dmy|mdy      read 05/01/2026 as 5 January (dmy) or May 1 (mdy);\n"
    "                       without it, as the file's own dates show, or else\n"
    "                       as the desk's own date format has them\n"
    "  --from DATE, --to DATE  only the assessments from or to DATE (included),\n"
    "                       as YYYY-MM-DD or in the order of --dates\n"
    "  --change-points N    a change of N points or more from the first total is\n"
    "                       significant (default: half the national SD, 5 points)\n"
    "  --episode-gap DAYS   an assessment more than DAYS days after the client's\n"
    "                       previous one starts a new episode of care, whose first\n"
    "                       total the change is taken from (default: 90)\n"
    "  --as-of DATE         the caseload as it stood on DATE: days count to it, and\n"
    "                       assessments after it are left out (default: --to, or\n"
    "                       today)\n"
    "  --not-seen DAYS      a client not seen for more than DAYS days is no longer\n"
    "                       in care: lost to follow-up with a latest total of 20\n"
    "                       or more, ended well under 20 (default: 90)\n"
    "  --closure-after DAYS a client lost to follow-up for more than DAYS days is\n"
    "                       listed to review for closure (default: 365)\n"
    "  --sort ORDER         the caseload by name (default), latest total, change\n"
    "                       or days since seen\n"
    "  --pseudonyms KEYFILE a client_id, a keyed hash of the names, in place of\n"
    "                       every name; KEYFILE holds the key, and is made when\n"
    "                       it does not exist (keep it: other keys give other ids);\n"
    "                       a file is named by its label, or else by its place\n"
    "                       among the files (file 2 of 3), never by its path\n"
    "  --label NAME         name the FILE right after it NAME, not by its path\n"
    "  --voids FILE         honour the voids in FILE too (k10-voids.txt beside\n"
    "                       k10.txt is read without it; standard input has none)\n"
    "  --with-voided        with --csv or --json, list voided assessments too, with\n"
    "                       voided_at, voided_by and voided_reason\n"
    "A name that starts with - goes after --, as in: k10 report --client -- -Ann Lee\n"
    "\n"
    "k10 void marks an assessment in FILE (k10.txt by default) as entered in\n"
    "error, in FILE-voids (k10-voids.txt), with the time, your account name and\n"
    "the reason; reports leave it out, and FILE is not changed. Without\n"
    "--client it asks for the client, lists the assessments and asks which and\n"
    "why. --withdraw takes back an earlier void. --total chooses among several\n"
    "assessments of one date; --dates dmy or mdy, how its dates read, as for a\n"
    "report (by default as the file's dates show, both ways where they do not).\n"
    "Only a withdrawal undoes a void: in one voids\n"
    "file the mark written last holds, as the file is only appended to under its\n"
    "lock, whatever the clock that stamped it; across files the latest by its\n"
    "time. A voids file that is FILE itself, by a link, is refused.\n"
    "\n"
    "Examples:\n"
    "  k10 report --client Ann Lee\n"
    "  k10 report --client Ann Lee --html > ann-lee.html\n"
    "  k10 report --clients --open\n"
    "  k10 report --clients --sort seen\n"
    "  k10 report --clients --csv > clients.csv\n"
    "  k10 report --csv --pseudonyms clinic.key desk1.txt desk2.txt > export.csv\n"
    "  k10 report --json --pseudonyms clinic.key --label north k10.txt > north.json\n"
    "  k10 void --client Ann Lee --date 01/10/2026 --reason \"entered for the wrong client\"\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the work was done, 1 when it failed, 2 for a usage error.\n";

// K10_VERSION must be a macro for a string literal, as it is joined to its neighbours at compile
// time. The text carries its own newline because main writes it out as it is.
const std::string_view version_text = "k10 " K10_VERSION "\n";

// No newline here, since main puts this after the error and ". ", and report_error ends the line:
// "k10: unknown command 'Ann'. Try 'k10 --help' for more information."
const std::string_view usage_hint = "Try 'k10 --help' for more information.";

namespace {

// The error, with what it quotes from the command line shown as a terminal
// can show it.
command_line usage_error(const std::string& error) {
  // Starts from a fresh command_line, so nothing that was half read before the error reaches the
  // caller: the report, voiding and open_page fields keep their defaults.
  command_line line;
  line.what = command::usage_error;
  line.error = printable(error);
  return line;
}

// The length test keeps a lone "-" from counting as an option, since that is how standard input is
// named among the files. "--" does count as one.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  // Starts at 1 to skip the program's name. The views point into argv, whose strings must
  // therefore outlive this call.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // --help and --version work wherever they stand, as long as no "--" came first.
  for (std::string_view arg : args) {
    // What follows "--" is a name or a file, not an option: `k10 report -- --help` reads a file
    // called --help. Before it, the scan knows nothing of options that take values, so a --help
    // standing where a value belongs still asks for help. When both words are given, the one that
    // stands first wins.
    if (arg == "--") break;
    // The initialisers follow the order of the fields in command_line: what, report, error,
    // voiding. The last field, open_page, keeps its default of false. Reordering the struct would
    // break these two lines.
    if (arg == "--help") return command_line{command::help, {}, {}, {}};
    if (arg == "--version") return command_line{command::version, {}, {}, {}};
  }
  // A default command_line asks for the interview. This must come before args[0] is read, which
  // needs at least one argument.
  if (args.empty()) return command_line{};
  const std::string_view first = args[0];
  if (first == "report") {
    command_line line;
    line.what = command::report;
    // Only the arguments after the word "report" are passed on; with `k10 report` alone the range
    // is empty, which is a valid request for the default table of k10.txt. The page flag goes
    // through its own pointer because it is a field of command_line, not of report_options. If an
    // error text comes back, whatever was stored in `line` is dropped.
    std::string error = parse_report({args.begin() + 1, args.end()}, &line.report, &line.open_page);
    return error.empty() ? line : usage_error(error);
  }
  if (first == "void") {
    command_line line;
    line.what = command::void_mark;
    // Follows the same contract as parse_report: an empty text means that `voiding` is ready to
    // use.
    std::string error = parse_void({args.begin() + 1, args.end()}, &line.voiding);
    return error.empty() ? line : usage_error(error);
  }
  // Both ways end in a usage error, and only the wording differs: --bogus is an unknown option,
  // while Ann, a lone "-" or an empty argument is an unknown command.
  if (is_option(first)) return usage_error("unknown option '" + std::string(first) + "'");
  return usage_error("unknown command '" + std::string(first) + "'");
}
