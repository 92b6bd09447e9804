/*
 * Reads the arguments of a void or a withdrawal into a void_request and returns the first usage
 * error as text, empty when there is none. parse_void walks the arguments, read_option handles one
 * option and take_value fetches its value; they share the index and the options_done flag, so a
 * value once taken is not read again as an argument. given_options records what was seen, for
 * repeats and for the checks after the walk on which options go together.
 */
#include "app/void_command_line.h"

#include <optional>
#include <utility>

#include "interview/interview.h"
#include "questionnaire/decimal.h"

namespace {

bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// The value after args[*i]: a name, date or reason may start with "-" once
// "--" has come; the usage error, if any.
std::string take_value(const std::vector<std::string_view>& args, std::size_t* i,
                       bool* options_done, std::string_view option, std::string_view what,
                       std::string* value) {
  // The flag belongs to parse_void and stays set, so an option after this value is refused: the
  // one that needs "--" must come last.
  if (*i + 1 < args.size() && !*options_done && args[*i + 1] == "--") {
    *options_done = true;
    ++*i;
  }
  if (*i + 1 >= args.size() || (!*options_done && is_option(args[*i + 1]))) {
    return std::string(option) + " needs " + std::string(what);
  }
  *value = args[++*i];
  return std::string();
}

// Kept apart from the request because an empty value is still given: --reason "" leaves the text
// empty but counts here.
struct given_options {
  bool client = false;
  bool date = false;
  bool reason = false;
  bool total = false;
  bool file = false;
  bool withdraw = false;
  bool dates = false;
};

// One option at args[*i]; the usage error, if any.
std::string read_option(const std::vector<std::string_view>& args, std::size_t* i,
                        bool* options_done, given_options* given, void_request* request) {
  const std::string_view arg = args[*i];
  const auto once = [](bool* seen, std::string_view option) {
    if (*seen) return std::string(option) + " is given twice";
    *seen = true;
    return std::string();
  };
  std::string error;
  if (arg == "--withdraw") {
    error = once(&given->withdraw, arg);
    request->action = void_action::withdraw;
  } else if (arg == "--client") {
    error = once(&given->client, arg);
    if (error.empty())
      error =
          take_value(args, i, options_done, arg, "a first and a last name", &request->first_name);
    if (error.empty()) {
      error =
          take_value(args, i, options_done, arg, "a first and a last name", &request->last_name);
    }
  } else if (arg == "--date") {
    error = once(&given->date, arg);
    if (error.empty()) error = take_value(args, i, options_done, arg, "a date", &request->date);
  } else if (arg == "--reason") {
    error = once(&given->reason, arg);
    if (error.empty()) error = take_value(args, i, options_done, arg, "a reason", &request->reason);
  } else if (arg == "--file") {
    error = once(&given->file, arg);
    if (error.empty())
      error = take_value(args, i, options_done, arg, "a record file", &request->record_path);
  } else if (arg == "--total") {
    error = once(&given->total, arg);
    std::string text;
    if (error.empty()) error = take_value(args, i, options_done, arg, "a total", &text);
    const int32_read number = read_int32(text);
    // Empty text needs its own test, as its size matches the zero characters read. Refused too are
    // 2x, read only in part, and 99999999999, past 32 bits.
    if (error.empty() && (text.empty() || number.size != text.size() || !number.fits)) {
      error = "--total takes a whole number";
    }
    request->total = number.value;
  } else if (arg == "--dates") {
    error = once(&given->dates, arg);
    std::string order;
    if (error.empty()) error = take_value(args, i, options_done, arg, "dmy or mdy", &order);
    if (error.empty() && order != "dmy" && order != "mdy") error = "--dates takes dmy or mdy";
    // Written only when --dates is given, so otherwise the request keeps what it came with.
    request->dates = order == "mdy" ? date_order::month_first : date_order::day_first;
  } else {
    error = "unknown option '" + std::string(arg) + "'";
  }
  return error;
}

}  // namespace

std::string parse_void(const std::vector<std::string_view>& args, void_request* request) {
  // Set first, so that --file can replace it.
  request->record_path = console_record_path();
  given_options given;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--" && !options_done) {
      options_done = true;
      continue;
    }
    // Values are taken inside read_option, so what shows up here is a stray argument, a lone "-"
    // included.
    if (!is_option(args[i]) || options_done) {
      return "k10 void takes no argument '" + std::string(args[i]) + "'";
    }
    if (std::string error = read_option(args, &i, &options_done, &given, request); !error.empty()) {
      return error;
    }
  }
  request->scripted = given.client;
  if (given.client && (!given.date || !given.reason)) {
    return "--client goes with --date and --reason";
  }
  // --withdraw, --file and --dates are left out, as they may stand without --client.
  for (const auto& [seen, option] :
       {std::pair{given.date, "--date"}, std::pair{given.reason, "--reason"},
        std::pair{given.total, "--total"}}) {
    if (seen && !given.client) return std::string(option) + " goes with --client";
  }
  // take_value lets an empty argument through, so --file "" is caught here.
  if (request->record_path.empty()) return "--file needs a record file";
  return std::string();
}
