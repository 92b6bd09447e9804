// k10: administers the K10 questionnaire to one client and appends the record
// of the assessment to k10.txt in the working directory; reads the records back.
#include <cstdio>
#include <iostream>
#include <string>

#include "interview/command_line.h"
#include "interview/console_output.h"
#include "interview/interview.h"
#include "record/record_file.h"
#include "record/report.h"
#include "record/system_io.h"

namespace {

void report_error(const std::string& message) { std::cerr << "k10: " << message << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  // A closed console or a file size limit must show up as a failed write, not
  // end the run before the record is saved or the failure is reported.
  prepare_process();
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);

  command_line line = parse_command_line(argc, argv);
  if (line.what == command::usage_error) {
    report_error(line.error + ". " + std::string(usage_hint));
    return 2;
  }

  console_output_buffer console(stdout);
  std::ostream out(&console);
  bool ok = true;
  switch (line.what) {
    case command::help:
      out << usage_text;
      break;
    case command::version:
      out << version_text;
      break;
    case command::report:
      if (line.report.format == report_format::csv) {
        line.report.csv_to_terminal = is_terminal(stdout);
        use_binary_mode(stdout);
      }
      ok = run_report(line.report, out, report_error);
      break;
    case command::usage_error:  // answered above
      break;
    case command::interview: {
      std::string err;
      ok = run_interview(std::cin, out, std::string(record_file_name), &err);
      if (!ok) report_error(err);
      break;
    }
  }
  out.flush();
  if (!console.failure().empty()) {
    // A report piped into `head` ends quietly, as cat does; an interview whose
    // console went away says so, since its client saw less than it asked.
    if (line.what == command::interview || !console.reader_gone()) {
      report_error("cannot write to standard output: " + console.failure());
    }
    ok = false;
  }
  return ok ? 0 : 1;
}
