// The command line of k10 report.
#ifndef K10_APP_REPORT_COMMAND_LINE_H_
#define K10_APP_REPORT_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"

// The arguments after "report" into `options`, and into `open_page` whether
// the page goes to a new private file opened in the browser (--open); the
// usage error, if any.
std::string parse_report(const std::vector<std::string_view>& args, report_options* options,
                         bool* open_page);

#endif  // K10_APP_REPORT_COMMAND_LINE_H_
