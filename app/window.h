// The end of a run in a console window of its own, which Windows closes the
// moment k10 ends: the client and the clinician would never see the total.
#ifndef K10_APP_WINDOW_H_
#define K10_APP_WINDOW_H_

#include <functional>
#include <iosfwd>
#include <string>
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

// Shows close_prompt and waits for Enter. Should `in` have ended (Ctrl-Z in
// the window), `read_again` is asked to let the window be read once more, for
// an Enter of its own; without it, or when it cannot, the end of `in` ends
// the wait.
void wait_for_enter(std::ostream& out, std::istream& in,
                    const std::function<bool()>& read_again = nullptr);

// After an interview in such a window: where its record was saved, given in
// full, for the clinician to see before the window closes.
void tell_where_saved(std::ostream& out, const std::string& full_path);

#endif  // K10_APP_WINDOW_H_
