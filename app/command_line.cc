#include "app/command_line.h"

#include <tuple>
#include <vector>

const std::string_view usage_text =
    "Usage: k10\n"
    "       k10 report [--client FIRST LAST | --clients] [--csv | --html | --json]\n"
    "                  [--dates dmy | --dates mdy] [--from DATE] [--to DATE] [FILE]\n"
    "       k10 --help | --version\n"
    "\n"
    "With no arguments, k10 runs one K10 assessment at the console and appends\n"
    "its record to k10.txt in the working directory.\n"
    "\n"
    "k10 report reads the records in FILE (k10.txt by default; - reads standard\n"
    "input) and shows them as a table, one row per record, with the K6 and each\n"
    "client's change since the previous record.\n"
    "  --client FIRST LAST  this client's history, with a chart of the totals\n"
    "  --clients            the caseload, one row per client: assessments, first\n"
    "                       and latest date and total, latest band, change\n"
    "  --csv                comma-separated values, for a spreadsheet; the last\n"
    "                       column, iso_date, is the date as YYYY-MM-DD\n"
    "  --html               a page to open in a browser and print (with --client\n"
    "                       or --clients)\n"
    "  --json               JSON Lines, one object per row with the fields of the\n"
    "                       CSV, for a program or a database\n"
    "  --dates dmy|mdy      read 05/01/2026 as 5 January (dmy) or May 1 (mdy);\n"
    "                       without it, as the file's own dates show\n"
    "  --from DATE, --to DATE  only the assessments from or to DATE (included),\n"
    "                       as YYYY-MM-DD or in the order of --dates\n"
    "A name that starts with - goes after --, as in: k10 report --client -- -Ann Lee\n"
    "\n"
    "Examples:\n"
    "  k10 report --client Ann Lee\n"
    "  k10 report --client Ann Lee --html > ann-lee.html\n"
    "  k10 report --clients --csv > clients.csv\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the work was done, 1 when it failed, 2 for a usage error.\n";

const std::string_view version_text = "k10 " K10_VERSION "\n";

const std::string_view usage_hint = "Try 'k10 --help' for more information.";

namespace {

command_line usage_error(std::string error) {
  command_line line;
  line.what = command::usage_error;
  line.error = std::move(error);
  return line;
}

bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// The order of --dates into `report`; the usage error, if any.
std::string read_order(std::string_view order, report_options* report) {
  if (report->dates) return "--dates is given twice";
  if (order == "dmy") {
    report->dates = date_order::day_first;
  } else if (order == "mdy") {
    report->dates = date_order::month_first;
  } else {
    return "--dates takes dmy or mdy";
  }
  return std::string();
}

// The days of --from and --to, as given, into `report`; the usage error, if any.
std::string read_period(std::string_view from, std::string_view to, report_options* report) {
  for (const auto& [option, given, day] :
       {std::tuple{"--from", from, &report->from}, std::tuple{"--to", to, &report->to}}) {
    if (given.empty()) continue;
    *day = day_given(given, report->dates);
    if (!*day) {
      return std::string(option) + " " + std::string(given) +
             " is no single day; write it as YYYY-MM-DD, or give --dates dmy or --dates mdy";
    }
  }
  if (report->from && report->to && *report->to < *report->from) {
    return "--from is later than --to";
  }
  return std::string();
}

command_line parse_report(const std::vector<std::string_view>& args) {
  command_line line;
  line.what = command::report;
  report_options& report = line.report;
  bool file_given = false;
  bool options_done = false;
  bool view_given = false;
  std::string_view format_given;  // the option that chose the format
  std::string_view from_given;    // the dates of --from and --to, as given
  std::string_view to_given;
  const auto set_format = [&](report_format format, std::string_view arg) {
    if (!format_given.empty()) {
      return report.format == format
                 ? std::string(arg) + " is given twice"
                 : std::string(format_given) + " and " + std::string(arg) + " do not go together";
    }
    format_given = arg;
    report.format = format;
    return std::string();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string error;
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--csv") {
      error = set_format(report_format::csv, arg);
    } else if (!options_done && arg == "--html") {
      error = set_format(report_format::html, arg);
    } else if (!options_done && arg == "--json") {
      error = set_format(report_format::json, arg);
    } else if (!options_done && arg == "--dates") {
      error = read_order(i + 1 < args.size() ? args[++i] : std::string_view(), &report);
    } else if (!options_done && (arg == "--from" || arg == "--to")) {
      std::string_view* given = arg == "--from" ? &from_given : &to_given;
      if (!given->empty()) return usage_error(std::string(arg) + " is given twice");
      if (i + 1 >= args.size()) return usage_error(std::string(arg) + " needs a date");
      *given = args[++i];
    } else if (!options_done && (arg == "--client" || arg == "--clients")) {
      if (view_given) return usage_error("only one of --client and --clients can be given");
      view_given = true;
      if (arg == "--clients") {
        report.view = report_view::caseload;
        continue;
      }
      report.view = report_view::history;
      std::string* names[] = {&report.first_name, &report.last_name};
      for (std::string* name : names) {
        if (i + 1 < args.size() && !options_done && args[i + 1] == "--") {
          options_done = true;
          ++i;
        }
        if (i + 1 >= args.size() || (!options_done && is_option(args[i + 1]))) {
          return usage_error("--client needs a first and a last name");
        }
        *name = args[++i];
      }
    } else if (!options_done && is_option(arg)) {
      error = "unknown option '" + std::string(arg) + "'";
    } else {
      if (file_given) error = "only one FILE can be reported";
      file_given = true;
      report.file = arg;
      report.file_named = true;
    }
    if (!error.empty()) return usage_error(error);
  }
  if (report.format == report_format::html && report.view == report_view::table) {
    return usage_error("--html goes with --client or --clients");
  }
  // Read once every option is known, as --dates may follow.
  if (std::string error = read_period(from_given, to_given, &report); !error.empty()) {
    return usage_error(error);
  }
  return line;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // --help and --version work wherever they stand, as long as no "--" came first.
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--help") return command_line{command::help, {}, {}};
    if (arg == "--version") return command_line{command::version, {}, {}};
  }
  if (args.empty()) return command_line{};
  const std::string_view first = args[0];
  if (first == "report") return parse_report({args.begin() + 1, args.end()});
  if (is_option(first)) return usage_error("unknown option '" + std::string(first) + "'");
  return usage_error("unknown command '" + std::string(first) + "'");
}
