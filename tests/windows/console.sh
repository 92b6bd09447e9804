# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: the console at a
# real terminal (tmux), its code pages however k10 ends, and a window of its
# own.

echo "== the console: letters outside ASCII typed at a real terminal (tmux)"
# From here each check counts its own failure, with its reason, and the rest
# still run.
set +e
# Each console check runs a program under Wine in a terminal of its own and
# waits for what it expects to see, never for time to pass; when it does not
# come, the check says what it waited for and shows the last screen.
screen() { tmux -L "$socket" capture-pane -p -J 2>/dev/null | sed -e '/^[[:space:]]*$/d'; }
show_screen() {
  echo "--- the last screen:" >&2
  screen >&2 || true
  echo "---" >&2
}
# new_terminal DIR SHELL_COMMAND: a terminal of 120 columns running it in DIR.
new_terminal() {
  end_terminal
  sessions=$((sessions + 1))
  socket="k10-wine-$$-$sessions"
  local why
  why=$(tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 40 -c "$1" "$2" 2>&1) ||
    fail "tmux could not start a terminal for $2: $why"
}
# console_run DIR COMMAND...: COMMAND in a terminal, its output kept in DIR/console.out.
console_run() {
  new_terminal "$1" \
    "$(printf '%q ' "$wine" "${@:2}") >console.out 2>&1; echo ended >>console.out; sleep 600"
}
# window_run DIR COMMAND...: COMMAND in a terminal that is its console window.
window_run() { new_terminal "$1" "$(printf '%q ' "$wine" "${@:2}"); echo; echo ended; sleep 600"; }
# until_true SECONDS COMMAND...: true once COMMAND is, false when it never was.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
console_shows() { grep -qF -- "$2" "$1/console.out" 2>/dev/null; }
screen_shows() { screen | grep -qF -- "$1"; }
console_wait() {
  until_true 120 console_shows "$1" "$2" && return 0
  fail "the console never showed \"$2\"; it showed: $(cat "$1/console.out" 2>/dev/null)"
  show_screen
  return 1
}
screen_wait() {
  until_true 120 screen_shows "$1" && return 0
  fail "the window never showed \"$1\""
  show_screen
  return 1
}
console_type() {
  tmux -L "$socket" send-keys -l -- "$1" && tmux -L "$socket" send-keys Enter ||
    { fail "could not type \"$1\" in the terminal"; return 1; }
}
press_enter() { tmux -L "$socket" send-keys Enter || { fail "could not press Enter"; return 1; }; }
mkdir "$work/console"
console_run "$work/console" "$probe" console
# The probe says when it reads; what is typed before that could reach the
# terminal before Wine's console does.
console_wait "$work/console" "reading" && console_type "Zoë"
console_wait "$work/console" ended &&
  { grep -q "^console: 5a 6f c3 ab" "$work/console/console.out" ||
    fail "the console read other bytes: $(cat "$work/console/console.out")"; }
mkdir "$work/console-run"
console_run "$work/console-run" "$exe"
console_wait "$work/console-run" "FIRST NAME" && console_type "Zoë"
console_wait "$work/console-run" "LAST NAME" && console_type "Lee"
console_wait "$work/console-run" "DATE" && console_type "13/12/2026"
console_wait "$work/console-run" "Q1:" && console_type "3 1 2 4 1 2 1 2 3 1"
console_wait "$work/console-run" ended
head -c 20 "$work/console-run/k10.txt" 2>/dev/null | grep -qF "FIRST NAME:  Zoë"$'\t' ||
  fail "the name typed at the console was stored as $(head -c 20 "$work/console-run/k10.txt" | od -c)"

echo "== the console: its code pages as found, however k10 ends; a save finishes before Ctrl-C"
mkdir "$work/pages"
console_run "$work/pages" "$probe" code-pages "$exe" --version
console_wait "$work/pages" ended && { grep -q "^code pages: 437 437" "$work/pages/console.out" ||
  fail "k10 --version left the code pages changed: $(cat "$work/pages/console.out")"; }
mkdir "$work/pages-break"
console_run "$work/pages-break" "$probe" code-pages-break "$exe"
console_wait "$work/pages-break" ended && { grep -q "^code pages: 437 437" "$work/pages-break/console.out" ||
  fail "k10 ended by Ctrl-C left the code pages changed: $(cat "$work/pages-break/console.out")"; }
mkdir "$work/held"
console_run "$work/held" "$probe" held-interrupt saved.txt
console_wait "$work/held" ended && {
  [ "$(cat "$work/held/saved.txt" 2>/dev/null)" = saved ] || fail "Ctrl-C did not wait for the save"
  ! grep -q "not ended" "$work/held/console.out" || fail "Ctrl-C was lost once the save was done"
}

echo "== a window of its own stays open until Enter; a command prompt's does not wait"
# Started by Wine from a terminal, k10 is the one program of its Windows
# console, as when Explorer opens a window for a double-click; under cmd /c
# it shares the console with the Command Prompt. A piped run is every run
# above whose dialogue matched byte for byte.
last_line() { screen | tail -n 1; }
# Answers the interview in the window, one reply at each prompt, as typed.
interview_in_window() {
  screen_wait "FIRST NAME" && console_type "Zoë" && screen_wait "LAST NAME" &&
    console_type "Lee" && screen_wait "DATE" && console_type "13/12/2026" &&
    screen_wait "Q1:" && console_type "3 1 2 4 1 2 1 2 3 1"
}
mkdir "$work/window"
window_run "$work/window" "$exe"
interview_in_window
if screen_wait "Press Enter to close this window."; then
  [ "$(last_line)" = "Press Enter to close this window." ] ||
    { fail "a window of its own: the last line is not the prompt to close"; show_screen; }
  # The thank-you line, the file the record went to, in full, and the prompt.
  screen | grep -B2 -xF "Press Enter to close this window." | head -n 2 >"$work/window/end"
  printf 'Saved to %s.\n' "$(windows_name "$work/window")\\k10.txt" >"$work/window/saved"
  { head -n 1 "$work/window/end" | grep -q "^Thank you for completing the K10 (" &&
    tail -n 1 "$work/window/end" | cmp -s - "$work/window/saved"; } ||
    { fail "a window of its own: not the thank-you line, then where it was saved, then the prompt"; show_screen; }
  [ -s "$work/window/k10.txt" ] || fail "a window of its own: no record before the prompt"
  # Nothing can show that a program waits but time: a second in which it
  # does not end.
  sleep 1
  ! screen_shows ended || { fail "a window of its own: it closed without Enter"; show_screen; }
  press_enter && screen_wait ended
fi
mkdir "$work/window-report"
cp "$work/record.crlf" "$work/window-report/k10.txt"
window_run "$work/window-report" "$exe" report
screen_wait "Press Enter to close this window." && press_enter && screen_wait ended
mkdir "$work/prompt"
window_run "$work/prompt" cmd /c "$exe"
interview_in_window
if screen_wait ended; then
  ! screen_shows "Press Enter" || { fail "from a command prompt: k10 asked for Enter"; show_screen; }
  [ -s "$work/prompt/k10.txt" ] || fail "from a command prompt: no record"
fi

echo "== names on screen: as typed, in the interview, a report and a message"
# k10 writes to a console in UTF-16, whatever its code page: the screen, read
# back from the terminal, shows each name as it was typed, never its UTF-8
# bytes one by one (Å▫ukasz).
# first|last: interviewed in a window, then its history shown in another.
cases=0
while IFS='|' read -r first last; do
  cases=$((cases + 1))
  mkdir "$work/screen-$cases"
  window_run "$work/screen-$cases" "$exe"
  screen_wait "FIRST NAME" && console_type "$first" && screen_wait "LAST NAME" &&
    console_type "$last" && screen_wait "DATE" && console_type "13/12/2026" &&
    screen_wait " Hello   $first   your are about to" && screen_wait "Q1:" &&
    console_type "3 1 2 4 1 2 1 2 3 1" && screen_wait "Press Enter to close this window." &&
    press_enter && screen_wait ended
  window_run "$work/screen-$cases" "$exe" report --client "$first" "$last"
  screen_wait "History of $first $last in k10.txt" && press_enter && screen_wait ended
done <<'NAMES'
Łukasz|Nowak
Зоя|Смирнова
NAMES
window_run "$work/screen-1" "$exe" report Żaneta.txt
screen_wait "k10: cannot read Żaneta.txt: " && press_enter && screen_wait ended
# A character whose bytes come in two writes shows whole once the rest has
# come: the probe writes through k10's console stream a byte at a time.
window_run "$work/screen-1" "$probe" console-write "Zoë Łukasz Зоя €"
screen_wait "written: Zoë Łukasz Зоя €" && screen_wait ended
end_terminal
