#include "app/window.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

const std::string_view close_prompt = "Press Enter to close this window.";

bool waits_for_enter(const run_ending& ending) {
  return ending.console_owned_alone && ending.at_console && !ending.page_shown;
}

void wait_for_enter(std::ostream& out, std::istream& in) {
  // On a line of its own: the interview's last line has no line end.
  out << '\n' << close_prompt << std::flush;
  // What was read before the prompt, such as the LF of the last reply's
  // CR LF, is not the Enter it asks for.
  std::streambuf* input = in.rdbuf();
  for (std::streamsize ahead = input->in_avail(); ahead > 0; --ahead) input->sbumpc();
  std::string line;
  std::getline(in, line);
}
