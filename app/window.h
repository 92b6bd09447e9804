// The end of a run in a console window of its own, which Windows closes the
// moment k10 ends: the client and the clinician would never see the total.
#ifndef K10_APP_WINDOW_H_
#define K10_APP_WINDOW_H_

#include <iosfwd>
#include <string_view>

// What ends such a run, before the window closes.
extern const std::string_view close_prompt;

// How a run ends, as far as its window is concerned.
struct run_ending {
  bool console_owned_alone = false;  // the window opened for k10 and closes with it
  bool at_console = false;           // standard input and output are that window
  bool page_shown = false;           // the run's result opened in the browser, whole
};

// True when the run waits for Enter before it ends: its window is its own and
// shows the result or what went wrong. A run whose page opened in the browser
// has nothing more to show; from a command prompt, a script or a pipe the
// window stays or there is none.
bool waits_for_enter(const run_ending& ending);

// Shows close_prompt and waits for Enter, or for the end of `in`.
void wait_for_enter(std::ostream& out, std::istream& in);

#endif  // K10_APP_WINDOW_H_
