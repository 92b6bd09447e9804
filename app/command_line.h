// What the command line asks k10 to do.
#ifndef K10_APP_COMMAND_LINE_H_
#define K10_APP_COMMAND_LINE_H_

#include <string>
#include <string_view>

#include "interview/void_command.h"
#include "report/report.h"

enum class command { interview, report, void_mark, help, version, usage_error };

struct command_line {
  command what = command::interview;
  report_options report;  // for command::report
  std::string error;      // for command::usage_error: what is wrong, in one line
  void_request voiding;   // for command::void_mark
  // For command::report: the page goes to a new private file, opened in the
  // browser, rather than to standard output (--open).
  bool open_page = false;
};

command_line parse_command_line(int argc, const char* const* argv);

extern const std::string_view usage_text;
extern const std::string_view version_text;
// Follows a usage error.
extern const std::string_view usage_hint;

#endif  // K10_APP_COMMAND_LINE_H_
