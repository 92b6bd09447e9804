#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/void_command_line.h"
#include "questionnaire/decimal.h"
#include "questionnaire/scoring.h"
#include "report/views/safe_text.h"

const std::string_view usage_text =
    "Usage: k10\n"
    "       k10 report [--client FIRST LAST | --clients] [--csv | --html | --json]\n"
    "                  [--dates dmy | --dates mdy] [--from DATE] [--to DATE]\n"
    "                  [--change-points N] [--episode-gap DAYS] [--as-of DATE]\n"
    "                  [--not-seen DAYS] [--sort name|latest|change|seen]\n"
    "                  [--pseudonyms KEYFILE] [--voids FILE] [--with-voided]\n"
    "                  [--open] [[--label NAME] FILE...]\n"
    "       k10 void [--withdraw] [--file FILE]\n"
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
    "  --clients            the caseload: who needs attention and why (latest total\n"
    "                       30 or more, a significant deterioration, or not seen\n"
    "                       with a latest total of 20 or more), who ended well,\n"
    "                       then one row per client, then how many episodes of\n"
    "                       care improved, did not change or deteriorated\n"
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
    "                       without it, as the file's own dates show\n"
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
    "  --not-seen DAYS      a client not seen for more than DAYS days needs\n"
    "                       attention with a latest total of 20 or more, and has\n"
    "                       ended under 20 (default: 90)\n"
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
    "assessments of one date.\n"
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

const std::string_view version_text = "k10 " K10_VERSION "\n";

const std::string_view usage_hint = "Try 'k10 --help' for more information.";

namespace {

// The error, with what it quotes from the command line shown as a terminal
// can show it.
command_line usage_error(const std::string& error) {
  command_line line;
  line.what = command::usage_error;
  line.error = printable(error);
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

// The options that take a value, kept as given until every option is known,
// as --dates may follow the dates it reads.
struct given_values {
  std::string_view from, to, as_of, change_points, not_seen, episode_gap, sort, pseudonyms;

  std::string_view* slot(std::string_view option) {
    if (option == "--from") return &from;
    if (option == "--to") return &to;
    if (option == "--as-of") return &as_of;
    if (option == "--change-points") return &change_points;
    if (option == "--not-seen") return &not_seen;
    if (option == "--episode-gap") return &episode_gap;
    if (option == "--sort") return &sort;
    if (option == "--pseudonyms") return &pseudonyms;
    return nullptr;
  }

  // What an option names, for the line that says it is missing.
  static std::string_view value_of(std::string_view option) {
    if (option == "--change-points") return "a number of points";
    if (option == "--not-seen" || option == "--episode-gap") return "a number of days";
    if (option == "--sort") return "name, latest, change or seen";
    if (option == "--pseudonyms") return "a key file";
    return "a date";
  }
};

// A day given on the command line, as YYYY-MM-DD, in the order of --dates, or
// as a date that reads one way only; the usage error, if any.
std::string read_day(std::string_view option, std::string_view given,
                     std::optional<date_order> order, std::optional<calendar_day>* day) {
  if (given.empty()) return std::string();
  *day = day_given(given, order);
  if (*day) return std::string();
  return std::string(option) + " " + std::string(given) +
         " is no single day; write it as YYYY-MM-DD, or give --dates dmy or --dates mdy";
}

// A whole number from `lowest` to `highest`; the usage error, if any.
std::string read_count(std::string_view option, std::string_view given, std::int32_t lowest,
                       std::int32_t highest, std::int32_t* count) {
  if (given.empty()) return std::string();
  const int32_read number = read_int32(given);
  if (number.size != given.size() || !number.fits || number.value < lowest ||
      number.value > highest) {
    return std::string(option) + " takes a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest);
  }
  *count = number.value;
  return std::string();
}

std::string read_sort(std::string_view given, caseload_order* order) {
  constexpr std::pair<std::string_view, caseload_order> orders[] = {
      {"name", caseload_order::name},
      {"latest", caseload_order::latest},
      {"change", caseload_order::change},
      {"seen", caseload_order::seen}};
  if (given.empty()) return std::string();
  for (const auto& [name, value] : orders) {
    if (given == name) {
      *order = value;
      return std::string();
    }
  }
  return "--sort takes name, latest, change or seen";
}

// The values given into `report`, each checked; the usage error, if any.
std::string read_values(const given_values& given, report_options* report) {
  std::string error = read_day("--from", given.from, report->dates, &report->from);
  if (error.empty()) error = read_day("--to", given.to, report->dates, &report->to);
  if (error.empty()) error = read_day("--as-of", given.as_of, report->dates, &report->as_of);
  if (!error.empty()) return error;
  if (report->from && report->to && *report->to < *report->from) {
    return "--from is later than --to";
  }
  std::int32_t points = 0;
  error =
      read_count("--change-points", given.change_points, 1, highest_total - lowest_total, &points);
  if (points > 0) report->change = change_rule{static_cast<double>(points), true};
  if (error.empty()) {
    error = read_count("--not-seen", given.not_seen, 1, 36500, &report->not_seen_days);
  }
  if (error.empty()) {
    error = read_count("--episode-gap", given.episode_gap, 1, 36500, &report->episode_gap);
  }
  if (error.empty()) error = read_sort(given.sort, &report->sort);
  if (!error.empty()) return error;
  report->pseudonym_key = given.pseudonyms;
  // Options that only one view shows.
  const bool caseload = report->view == report_view::caseload;
  for (const auto& [option, value] :
       {std::pair{"--as-of", given.as_of}, std::pair{"--not-seen", given.not_seen},
        std::pair{"--sort", given.sort}}) {
    if (!value.empty() && !caseload) return std::string(option) + " goes with --clients";
  }
  for (const auto& [option, value] : {std::pair{"--change-points", given.change_points},
                                      std::pair{"--episode-gap", given.episode_gap}}) {
    if (!value.empty() && report->view == report_view::table) {
      return std::string(option) + " goes with --client or --clients";
    }
  }
  if (report->with_voided &&
      (!is_for_programs(report->format) || report->view != report_view::table)) {
    return "--with-voided goes with --csv or --json, without --client or --clients";
  }
  if (report->format == report_format::html && report->view == report_view::table) {
    return "--html goes with --client or --clients";
  }
  return std::string();
}

// --open: the page, which --html would write to standard output; the usage
// error, if any.
std::string read_open(std::string_view format_given, report_options* report) {
  if (!format_given.empty() && report->format != report_format::html) {
    return std::string(format_given) + " and --open do not go together";
  }
  if (report->view == report_view::table) return "--open goes with --client or --clients";
  report->format = report_format::html;
  return std::string();
}

constexpr std::string_view label_without_file = "--label needs a FILE right after its name";

// The FILEs as they are read, each with the label --label gave it.
struct given_files {
  bool given = false;
  bool input_given = false;               // "-"
  std::optional<std::string_view> label;  // for the FILE that comes next
  std::set<std::string_view> labels;      // every label given so far
};

// --label NAME, for the FILE that follows it; the usage error, if any.
std::string read_label(std::string_view name, given_files* files) {
  if (name.empty()) return "--label needs a name for the FILE after it";
  // Shown as given, wherever the report names the file.
  if (printable(name) != name) return "--label takes a name in UTF-8 with no control characters";
  if (is_name_the_report_gives(name)) {
    return "--label " + std::string(name) + " is a name the report gives a file itself";
  }
  if (!files->labels.insert(name).second) {
    return "--label " + std::string(name) + " is given to two files";
  }
  files->label = name;
  return std::string();
}

// A FILE, with the label given for it; the usage error, if any.
std::string add_file(std::string_view arg, given_files* files, report_options* report) {
  if (!files->given) report->files.clear();
  files->given = true;
  report->files_named = true;
  if (arg == "-") {
    if (files->input_given) return "- (standard input) can be read only once";
    files->input_given = true;
  }
  report->files.push_back({std::string(arg), std::string(files->label.value_or(""))});
  files->label.reset();
  return std::string();
}

// --client FIRST LAST, from args[*i]; the usage error, if any.
std::string read_client(const std::vector<std::string_view>& args, std::size_t* i,
                        bool* options_done, report_options* report) {
  report->view = report_view::history;
  std::string* names[] = {&report->first_name, &report->last_name};
  for (std::string* name : names) {
    if (*i + 1 < args.size() && !*options_done && args[*i + 1] == "--") {
      *options_done = true;
      ++*i;
    }
    if (*i + 1 >= args.size() || (!*options_done && is_option(args[*i + 1]))) {
      return "--client needs a first and a last name";
    }
    *name = args[++*i];
  }
  // Records with no name are no client: each stands alone.
  if (report->first_name.empty() && report->last_name.empty()) {
    return "--client needs a first and a last name";
  }
  return std::string();
}

command_line parse_report(const std::vector<std::string_view>& args) {
  command_line line;
  line.what = command::report;
  report_options& report = line.report;
  given_files files;
  bool options_done = false;
  bool view_given = false;
  std::string_view format_given;  // the option that chose the format
  given_values given;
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
  constexpr std::pair<std::string_view, report_format> formats[] = {
      {"--csv", report_format::csv},
      {"--html", report_format::html},
      {"--json", report_format::json}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string error;
    const auto format = std::find_if(std::begin(formats), std::end(formats),
                                     [arg](const auto& f) { return f.first == arg; });
    std::string_view* value = options_done ? nullptr : given.slot(arg);
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && files.label && is_option(arg)) {
      error = label_without_file;
    } else if (!options_done && format != std::end(formats)) {
      error = set_format(format->second, arg);
    } else if (!options_done && arg == "--open") {
      if (line.open_page) return usage_error("--open is given twice");
      line.open_page = true;
    } else if (!options_done && arg == "--dates") {
      error = read_order(i + 1 < args.size() ? args[++i] : std::string_view(), &report);
    } else if (!options_done && arg == "--voids") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return usage_error("--voids needs a voids file");
      report.voids_files.emplace_back(args[++i]);
    } else if (!options_done && arg == "--with-voided") {
      report.with_voided = true;
    } else if (!options_done && arg == "--label") {
      error = read_label(i + 1 < args.size() ? args[++i] : std::string_view(), &files);
    } else if (value != nullptr) {
      if (!value->empty()) return usage_error(std::string(arg) + " is given twice");
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return usage_error(std::string(arg) + " needs " + std::string(given_values::value_of(arg)));
      }
      *value = args[++i];
    } else if (!options_done && (arg == "--client" || arg == "--clients")) {
      if (view_given) return usage_error("only one of --client and --clients can be given");
      view_given = true;
      report.view = report_view::caseload;
      if (arg == "--client") error = read_client(args, &i, &options_done, &report);
    } else if (!options_done && is_option(arg)) {
      error = "unknown option '" + std::string(arg) + "'";
    } else {
      error = add_file(arg, &files, &report);
    }
    if (!error.empty()) return usage_error(error);
  }
  if (files.label) return usage_error(std::string(label_without_file));
  if (line.open_page) {
    if (std::string error = read_open(format_given, &report); !error.empty()) {
      return usage_error(error);
    }
  }
  if (std::string error = read_values(given, &report); !error.empty()) return usage_error(error);
  return line;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // --help and --version work wherever they stand, as long as no "--" came first.
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--help") return command_line{command::help, {}, {}, {}};
    if (arg == "--version") return command_line{command::version, {}, {}, {}};
  }
  if (args.empty()) return command_line{};
  const std::string_view first = args[0];
  if (first == "report") return parse_report({args.begin() + 1, args.end()});
  if (first == "void") {
    command_line line;
    line.what = command::void_mark;
    std::string error = parse_void({args.begin() + 1, args.end()}, &line.voiding);
    return error.empty() ? line : usage_error(error);
  }
  if (is_option(first)) return usage_error("unknown option '" + std::string(first) + "'");
  return usage_error("unknown command '" + std::string(first) + "'");
}
