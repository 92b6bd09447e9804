// k10: administers the K10 questionnaire to one client and appends the record
// of the assessment to k10.txt in the working directory.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "interview/console_output.h"
#include "interview/interview.h"
#include "record/record_file.h"

int main() {
#ifdef SIGPIPE
  // A closed console must show up as a failed write, not end the run before
  // the record is saved.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);

  console_output_buffer console(stdout);
  std::ostream out(&console);

  std::string err;
  bool ok = run_interview(std::cin, out, std::string(record_file_name), &err);
  if (!ok) std::cerr << "k10: " << err << '\n';
  out.flush();
  if (!console.failure().empty()) {
    std::cerr << "k10: cannot write to standard output: " << console.failure() << '\n';
    ok = false;
  }
  return ok ? 0 : 1;
}
