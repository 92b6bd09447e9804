#include "app/window.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

const std::string_view close_prompt = "Press Enter to close this window.";

namespace {

constexpr std::string_view saved_before = "Saved to ";
constexpr std::string_view saved_after = ".";

}  // namespace

void tell_where_saved(std::ostream& out, const std::string& full_path) {
  // On a line of its own, after the thank-you line, which has no line end.
  out << '\n' << saved_before << full_path << saved_after;
}

bool waits_for_enter(const run_ending& ending) {
  return ending.console_owned_alone && ending.at_console && !ending.page_shown;
}

void wait_for_enter(std::ostream& out, std::istream& in, const std::function<bool()>& read_again) {
  // On a line of its own: the interview's last line has no line end.
  out << '\n' << close_prompt << std::flush;
  // What was read before the prompt, such as the LF of the last reply's
  // CR LF, is not the Enter it asks for.
  std::streambuf* input = in.rdbuf();
  for (std::streamsize ahead = input->in_avail(); ahead > 0; --ahead) input->sbumpc();
  std::string line;
  if (std::getline(in, line) || !in.eof() || !read_again || !read_again()) return;
  // The input ended before the prompt: the window is read once more.
  in.clear();
  std::getline(in, line);
}
