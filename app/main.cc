// k10: administers the K10 questionnaire to one client and appends the record
// of the assessment to k10.txt in the working directory; reads the records back.
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/page.h"
#include "app/window.h"
#include "interview/console_input.h"
#include "interview/console_output.h"
#include "interview/interview.h"
#include "interview/void_command.h"
#include "platform/desktop.h"
#include "platform/large_pages.h"
#include "platform/system_io.h"
#include "report/report.h"

namespace {

// Messages reach a console as the dialogue does, in UTF-16 on Windows.
void report_error(const std::string& message) {
  static console_output_buffer buffer(stderr);
  static std::ostream errors(&buffer);
  errors << "k10: " << message << '\n' << std::flush;
}

// k10 report: the files' patterns expanded, the report written to `out` or,
// with --open, to a page opened in the browser (`shown` when it opened).
bool report(command_line& line, std::ostream& out, bool* shown) {
  // The tables a report builds, which may take megabytes, in large pages.
  std::pmr::set_default_resource(large_page_memory());
  line.report.files = expand_file_patterns(line.report.files);
  if (line.open_page) return open_report_page(line.report, out, report_error, shown);
  if (is_for_programs(line.report.format)) {
    line.report.to_terminal = is_terminal(stdout);
    use_binary_mode(stdout);
  }
  return run_report(line.report, out, report_error);
}

// The interview at the console; in a window of its own, as a shortcut starts
// it, only where the records are kept.
bool interview(std::istream& in, std::ostream& out, const console_input_buffer& input,
               bool own_window) {
  std::string err;
  if (own_window && !check_records_folder(&err)) {
    report_error(err);
    return false;
  }
  const bool ok = run_interview(in, out, console_record_path(), &err, is_terminal(stdin),
                                std::nullopt, report_error);
  // Input that could not be read did not end: say what happened to it.
  if (!ok) {
    report_error(input.failure().empty() ? err : "cannot read standard input: " + input.failure());
  }
  return ok;
}

int run(int argc, char** argv) {
  // A closed console or a file size limit must show up as a failed write, not
  // end the run before the record is saved or the failure is reported.
  prepare_process();
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> arguments = command_line_arguments(argc, argv);
  std::vector<const char*> given;
  for (const std::string& argument : arguments) given.push_back(argument.c_str());
  command_line line = parse_command_line(static_cast<int>(given.size()), given.data());
  if (line.what == command::usage_error) {
    report_error(line.error + ". " + std::string(usage_hint));
    return 2;
  }

  console_output_buffer console(stdout);
  std::ostream out(&console);
  console_input_buffer input;
  std::istream in(&input);
  bool ok = true;
  bool page_shown = false;
  // A window opened for k10 alone, which it reads and writes.
  const bool own_window = console_owned_alone() && is_terminal(stdin) && is_terminal(stdout);
  switch (line.what) {
    case command::help:
      out << usage_text;
      break;
    case command::version:
      out << version_text;
      break;
    case command::report:
      ok = report(line, out, &page_shown);
      break;
    case command::void_mark: {
      console_input_buffer input;
      std::istream in(&input);
      std::string err;
      ok = line.voiding.scripted
               ? run_void(line.voiding, out, &err, report_error)
               : run_void_dialogue(in, out, line.voiding, is_terminal(stdin), &err, report_error);
      if (!ok) {
        report_error(input.failure().empty() ? err
                                             : "cannot read standard input: " + input.failure());
      }
      break;
    }
    case command::usage_error:  // answered above
      break;
    case command::interview:
      ok = interview(in, out, input, own_window);
      break;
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
  // A run stopped while it waited to save has said so; it ends as it was asked.
  end_if_interrupted();
  // A window of its own would close before its result could be read.
  if (console.failure().empty() &&
      waits_for_enter({console_owned_alone(), own_window, page_shown && ok})) {
    // There, the record's file is named in full, as it is saved nowhere else.
    if (line.what == command::interview && ok) {
      tell_where_saved(out, full_path_of(console_record_path()));
    }
    wait_for_enter(out, in, read_console_again);
  }
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  // Nothing below throws by design; should the memory run out, say so in one
  // line instead of ending with the runtime's message.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    report_error("out of memory");
  } catch (const std::exception& e) {
    report_error(std::string("unexpected failure: ") + e.what());
  }
  return 1;
}
