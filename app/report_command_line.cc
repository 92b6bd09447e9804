/*
 * Turns the arguments of a report run into report_options and returns the first usage error as
 * text, empty when there is none. parse_report walks the arguments once and settles view, format,
 * date order and files as they come, but keeps the options that take a plain value as raw text in
 * given_values. Only after the walk do read_open and then read_values run, so a check that depends
 * on the view, the format or --dates sees the final choice, wherever it stood on the line. The
 * options are filled in place, so after an error they may be partly written.
 */
#include "app/report_command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "questionnaire/decimal.h"
#include "questionnaire/scoring.h"
#include "report/views/safe_text.h"

namespace {

// A lone "-" is no option: in parse_report it falls through to add_file, which takes it as
// standard input.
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
  // Empty means not given, which holds because parse_report refuses an empty value. The views
  // point into the text of the arguments, which must stay alive until read_values is done.
  std::string_view from, to, as_of, change_points, not_seen, closure_after, episode_gap, sort,
      pseudonyms;

  std::string_view* slot(std::string_view option) {
    if (option == "--from") return &from;
    if (option == "--to") return &to;
    if (option == "--as-of") return &as_of;
    if (option == "--change-points") return &change_points;
    if (option == "--not-seen") return &not_seen;
    if (option == "--closure-after") return &closure_after;
    if (option == "--episode-gap") return &episode_gap;
    if (option == "--sort") return &sort;
    if (option == "--pseudonyms") return &pseudonyms;
    return nullptr;
  }

  // What an option names, for the line that says it is missing.
  static std::string_view value_of(std::string_view option) {
    if (option == "--change-points") return "a number of points";
    if (option == "--not-seen" || option == "--closure-after" || option == "--episode-gap")
      return "a number of days";
    if (option == "--sort") return "name, latest, change or seen";
    if (option == "--pseudonyms") return "a key file";
    // What is left is --from, --to and --as-of; a new option in slot() that takes no date needs
    // its own line above.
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
  // A size short of the text means something follows the number, so 12x is refused rather than
  // read as 12.
  if (number.size != given.size() || !number.fits || number.value < lowest ||
      number.value > highest) {
    return std::string(option) + " takes a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest);
  }
  *count = number.value;
  return std::string();
}

std::string read_sort(std::string_view given, caseload_order* order) {
  // The names stand again in the error below and in value_of, so a new order has to be added in
  // all three places.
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
  // Zero stands for not given or refused: read_count writes only a number it accepts, and the
  // lowest is 1. So report->change keeps its default unless a good number came.
  std::int32_t points = 0;
  error =
      read_count("--change-points", given.change_points, 1, highest_total - lowest_total, &points);
  if (points > 0) report->change = change_rule{static_cast<double>(points), true};
  if (error.empty()) {
    error = read_count("--not-seen", given.not_seen, 1, 36500, &report->not_seen_days);
  }
  if (error.empty()) {
    error =
        read_count("--closure-after", given.closure_after, 1, 36500, &report->closure_after_days);
  }
  // Without it, never fewer days than --not-seen gives.
  if (given.closure_after.empty())
    report->closure_after_days = std::max(report->closure_after_days, report->not_seen_days);
  // Fails only with --closure-after given, as the line above has raised the default otherwise:
  // --not-seen 400 alone makes the closure at least 400 days, while --not-seen 200 with
  // --closure-after 100 stops here. With --closure-after alone, the default of --not-seen is the
  // floor.
  if (error.empty() && report->closure_after_days < report->not_seen_days) {
    return "--closure-after is fewer days than --not-seen";
  }
  if (error.empty()) {
    error = read_count("--episode-gap", given.episode_gap, 1, 36500, &report->episode_gap);
  }
  if (error.empty()) error = read_sort(given.sort, &report->sort);
  // A bad value is told before a misplaced option: --sort x without --clients gets the error about
  // the value, not the one about the view.
  if (!error.empty()) return error;
  report->pseudonym_key = given.pseudonyms;
  // Options that only one view shows.
  const bool caseload = report->view == report_view::caseload;
  for (const auto& [option, value] :
       {std::pair{"--as-of", given.as_of}, std::pair{"--not-seen", given.not_seen},
        std::pair{"--closure-after", given.closure_after}, std::pair{"--sort", given.sort}}) {
    if (!value.empty() && !caseload) return std::string(option) + " goes with --clients";
  }
  for (const auto& [option, value] : {std::pair{"--change-points", given.change_points},
                                      std::pair{"--episode-gap", given.episode_gap}}) {
    if (!value.empty() && report->view == report_view::table) {
      return std::string(option) + " goes with --client or --clients";
    }
  }
  // --open has set the format to html by now, and needs a view other than the table, so
  // --with-voided is refused beside it too.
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
  // Looks at format_given, as report->format alone cannot tell a default from a choice. --html
  // beside --open agrees with it and passes.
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
  // An empty name also stands for a missing one: parse_report passes it when --label is the last
  // argument.
  if (name.empty()) return "--label needs a name for the FILE after it";
  // Shown as given, wherever the report names the file.
  if (printable(name) != name) return "--label takes a name in UTF-8 with no control characters";
  if (is_name_the_report_gives(name)) {
    return "--label " + std::string(name) + " is a name the report gives a file itself";
  }
  if (!files->labels.insert(name).second) {
    return "--label " + std::string(name) + " is given to two files";
  }
  // Waits here until add_file takes it; a label still waiting at the next option or at the end is
  // an error in parse_report.
  files->label = name;
  return std::string();
}

// A FILE, with the label given for it; the usage error, if any.
std::string add_file(std::string_view arg, given_files* files, report_options* report) {
  // The first FILE named replaces the list the caller came with; later ones add to it.
  if (!files->given) report->files.clear();
  files->given = true;
  report->files_named = true;
  // Holds after "--" too, so a file of that name needs a path such as ./- instead.
  if (arg == "-") {
    if (files->input_given) return "- (standard input) can be read only once";
    files->input_given = true;
  }
  report->files.push_back({std::string(arg), std::string(files->label.value_or(""))});
  // A label serves one FILE; left set, it would pass to the next and trip the check at the end of
  // parse_report.
  files->label.reset();
  return std::string();
}

// --client FIRST LAST, from args[*i]; the usage error, if any.
std::string read_client(const std::vector<std::string_view>& args, std::size_t* i,
                        bool* options_done, report_options* report) {
  report->view = report_view::history;
  std::string* names[] = {&report->first_name, &report->last_name};
  for (std::string* name : names) {
    // Lets "--" stand before either name, as in --client -- -Ann -Lee or --client Ann -- -Lee. The
    // flag is parse_report's own, so what follows the names is then read as FILEs.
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

}  // namespace

// Both outputs must come in fresh: *open_page already true, or dates already set, would read as an
// option given twice.
std::string parse_report(const std::vector<std::string_view>& args, report_options* options,
                         bool* open_page) {
  report_options& report = *options;
  given_files files;
  bool options_done = false;
  bool view_given = false;
  std::string_view format_given;  // the option that chose the format
  given_values given;
  // A format given earlier is still in report.format, so comparing the two tells a repeat from a
  // clash: --csv --csv is "given twice", --csv --json "do not go together".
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
    // Null after "--", where even --from is the name of a file.
    std::string_view* value = options_done ? nullptr : given.slot(arg);
    // Tested before the waiting label, so that --label May -- -may.txt gives the label to a file
    // whose name starts with "-".
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && files.label && is_option(arg)) {
      error = label_without_file;
    } else if (!options_done && format != std::end(formats)) {
      error = set_format(format->second, arg);
    } else if (!options_done && arg == "--open") {
      if (*open_page) return "--open is given twice";
      *open_page = true;
    } else if (!options_done && arg == "--dates") {
      error = read_order(i + 1 < args.size() ? args[++i] : std::string_view(), &report);
    } else if (!options_done && arg == "--voids") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return "--voids needs a voids file";
      report.voids_files.emplace_back(args[++i]);
    } else if (!options_done && arg == "--with-voided") {
      report.with_voided = true;
    } else if (!options_done && arg == "--label") {
      error = read_label(i + 1 < args.size() ? args[++i] : std::string_view(), &files);
    } else if (value != nullptr) {
      if (!value->empty()) return std::string(arg) + " is given twice";
      // The next argument is the value whatever it looks like, even with a leading "-". Refusing
      // an empty one keeps the repeat check above sound.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return std::string(arg) + " needs " + std::string(given_values::value_of(arg));
      }
      *value = args[++i];
    } else if (!options_done && (arg == "--client" || arg == "--clients")) {
      // One flag for both, so the same view given twice is refused as well.
      if (view_given) return "only one of --client and --clients can be given";
      view_given = true;
      report.view = report_view::caseload;
      if (arg == "--client") error = read_client(args, &i, &options_done, &report);
    } else if (!options_done && is_option(arg)) {
      error = "unknown option '" + std::string(arg) + "'";
    } else {
      error = add_file(arg, &files, &report);
    }
    if (!error.empty()) return error;
  }
  if (files.label) return std::string(label_without_file);
  if (*open_page) {
    if (std::string error = read_open(format_given, &report); !error.empty()) return error;
  }
  return read_values(given, &report);
}
