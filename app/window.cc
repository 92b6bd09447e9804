#include "app/window.h"

#include <istream>
#include <ostream>
#include <string>

const std::string_view close_prompt = "Press Enter to close this window.";

bool waits_for_enter(const run_ending& ending) {
  return ending.console_owned_alone && ending.at_console && !ending.page_shown;
}

void wait_for_enter(std::ostream& out, std::istream& in) {
  out << close_prompt << std::flush;
  std::string line;
  std::getline(in, line);
}
