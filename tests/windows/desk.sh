# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: what a desk
# meets: a records folder the installer recorded, a report started where
# Windows could not start it, and a k10.txt saved as "Unicode".

echo "== a records folder the installer recorded: an interview in its window runs there alone"
records_key='HKCU\Software\K10'
mkdir -p "$work/desk-records/records" "$work/desk-records/elsewhere"
records_windows="$(windows_name "$work/desk-records/records")"
elsewhere_windows="$(windows_name "$work/desk-records/elsewhere")"
# As the installer writes it: the folder with a backslash after it.
"$wine" reg add "$records_key" /v records /d "$records_windows\\" /f >/dev/null 2>&1 ||
  fail "the records folder could not be recorded"
window_run "$work/desk-records/records" "$exe"
interview_in_window
screen_wait "Saved to $records_windows\\k10.txt." && screen_wait "Press Enter to close this window." &&
  press_enter && screen_wait ended
[ -s "$work/desk-records/records/k10.txt" ] || fail "in the records folder: no record"
# Started elsewhere in a window of its own: refused before the first question,
# both folders named, and the window stays until Enter.
elsewhere_said="k10: k10 was started in $elsewhere_windows, not in the records folder $records_windows: nothing is asked, as its record would be saved where no one looks for it; start it from \"K10 questionnaire\" in the Start menu, or from a Command Prompt in the folder to save in"
missing_said="k10: the records folder $records_windows is missing, and k10 was started in $elsewhere_windows: nothing is asked, as its record would be saved where no one looks for it; put the folder back, or install K10 again naming the records folder"
for said in "$elsewhere_said" "$missing_said"; do
  [ "$said" = "$elsewhere_said" ] || mv "$work/desk-records/records" "$work/desk-records/moved"
  window_run "$work/desk-records/elsewhere" "$exe"
  if screen_wait "Press Enter to close this window."; then
    # The window breaks the line where it is full.
    screen | tr -d '\n' | grep -qF -- "$said" || { fail "started elsewhere: not \"$said\""; show_screen; }
    ! screen_shows "FIRST NAME" || { fail "started elsewhere: a question was asked"; show_screen; }
    press_enter && screen_wait ended
  fi
  [ ! -e "$work/desk-records/elsewhere/k10.txt" ] || fail "started elsewhere: a record file was made"
done
# From a Command Prompt, a script or a pipe nothing changes.
window_run "$work/desk-records/elsewhere" cmd /c "$exe"
interview_in_window
if screen_wait ended; then
  ! screen_shows "Saved to" || { fail "from a command prompt: told where it was saved"; show_screen; }
  [ -s "$work/desk-records/elsewhere/k10.txt" ] || fail "from a command prompt: no record"
fi
rm -f "$work/desk-records/elsewhere/k10.txt"
k10 "$work/desk-records/elsewhere" "$ann_lee"
expect_status "$work/desk-records/elsewhere" 0 "a piped run elsewhere"
same "a piped run elsewhere: the dialogue" "$work/dialogue.crlf" "$work/desk-records/elsewhere/stdout"
"$wine" reg delete "$records_key" /v records /f >/dev/null 2>&1 || fail "the records folder stayed recorded"
end_terminal

echo "== k10 report where Windows could not start it (a path over 260 characters)"
k10 "$far" "" report
expect_status "$far" 1 "a report in a folder of 300 characters"
# Wine says on standard error too that it could not start it there.
grep -qF "k10: cannot read k10.txt: k10 was started in C:\\windows, as Windows starts a program whose own folder it cannot use (a path over 260 characters); start k10 in the folder where the records are kept" \
  "$far/stderr" || fail "a report in a folder of 300 characters: $(cat "$far/stderr")"

echo "== a k10.txt saved as UTF-16 is refused before the first question, and left as it was"
mkdir "$work/desk-utf16"
python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().decode("utf-8").encode("utf-16"))' \
  "$work/record.crlf" >"$work/desk-utf16/k10.txt"
cp "$work/desk-utf16/k10.txt" "$work/desk-utf16/before"
k10 "$work/desk-utf16" "$ann_lee"
expect_status "$work/desk-utf16" 1 "an interview on a UTF-16 k10.txt"
[ ! -s "$work/desk-utf16/stdout" ] || fail "an interview on a UTF-16 k10.txt: a question was asked"
printf 'k10: cannot save the record to k10.txt: this file is UTF-16; save it as UTF-8 and try again\r\n' \
  >"$work/desk-utf16/expected"
same "an interview on a UTF-16 k10.txt: the message" "$work/desk-utf16/expected" "$work/desk-utf16/stderr"
same "an interview on a UTF-16 k10.txt: the file" "$work/desk-utf16/before" "$work/desk-utf16/k10.txt"
