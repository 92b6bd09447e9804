# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: a record file
# that another program holds open without sharing it, as a spreadsheet holds
# the file it shows: the save waits for it, a report waits a few seconds.

echo "== a file another program holds open: the save waits for it, a report waits a few seconds"
# hold_open DIR FILE MILLISECONDS: the probe holds DIR/FILE open, sharing
# nothing, as $holder, from the moment it says so.
hold_open() {
  (cd "$1" && "$wine" "$probe" hold-open "$2" "$3" >holder.out 2>&1) &
  holder=$!
  until_true 120 grep -q held "$1/holder.out" || fail "the probe did not hold $1/$2"
}
mkdir "$work/held-open"
cp "$work/record.crlf" "$work/held-open/k10.txt"
mkfifo "$work/held-open/replies"
# The first reply, and the next prompt: the file was checked before the first
# question, free then. The holder takes it while the client answers.
(cd "$work/held-open" && { "$wine" "$exe" <replies >stdout 2>stderr; echo $? >status; }) &
run=$!
exec 3>"$work/held-open/replies"
printf 'Ann\n' >&3
until_true 120 grep -q "LAST NAME" "$work/held-open/stdout" || fail "held open: no second prompt"
hold_open "$work/held-open" k10.txt 3000
printf 'Lee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n' >&3
exec 3>&-
wait "$run"
wait "$holder" || fail "held open: the holder failed: $(cat "$work/held-open/holder.out")"
expect_status "$work/held-open" 0 "a save that waited for a file held open"
printf 'k10: waiting for k10.txt, which another program is using (close it there to go on)\r\n' \
  >"$work/held-open/expected"
same "held open: the line while it waits" "$work/held-open/expected" "$work/held-open/stderr"
same "held open: the dialogue" "$work/dialogue.crlf" "$work/held-open/stdout"
same "held open: the record saved once it was let go" "$work/two.crlf" "$work/held-open/k10.txt"
# Held before the first question: nothing is asked.
hold_open "$work/held-open" k10.txt 4000
k10 "$work/held-open" "$ann_lee"
expect_status "$work/held-open" 1 "an interview on a file held open"
[ ! -s "$work/held-open/stdout" ] || fail "an interview on a file held open: a question was asked"
printf 'k10: cannot save the record to k10.txt: another program is using it (close it there and try again)\r\n' \
  >"$work/held-open/expected"
same "an interview on a file held open: the message" "$work/held-open/expected" "$work/held-open/stderr"
wait "$holder"
# A report waits a few seconds: a file let go within them is read.
hold_open "$work/held-open" k10.txt 2000
k10 "$work/held-open" "" report --csv
wait "$holder"
expect_status "$work/held-open" 0 "a report on a file held for two seconds"
# The two records are the same assessment, counted once, as the report says.
grep -q '^1,Ann,Lee,13/12/2026,' "$work/held-open/stdout" &&
  grep -q "1 record is already earlier in this file" "$work/held-open/stderr" ||
  fail "a report on a file held for two seconds: $(cat "$work/held-open/stderr")"
hold_open "$work/held-open" k10.txt 12000
k10 "$work/held-open" "" report --csv
expect_status "$work/held-open" 1 "a report on a file held longer"
printf 'k10: cannot read k10.txt: another program is using it (close it there and try again)\r\n' \
  >"$work/held-open/expected"
same "a report on a file held longer: the message" "$work/held-open/expected" "$work/held-open/stderr"
wait "$holder"

echo "== Ctrl-C while the save waits for a file held open: nothing was saved"
mkdir "$work/held-break"
cp "$work/record.crlf" "$work/held-break/k10.txt"
window_run "$work/held-break" "$exe"
screen_wait "FIRST NAME" && console_type "Ann" && screen_wait "LAST NAME" && console_type "Lee" &&
  screen_wait "DATE" && console_type "13/12/2026" && screen_wait "Q1:"
hold_open "$work/held-break" k10.txt 8000
console_type "3 1 2 4 1 2 1 2 3 1"
if screen_wait "k10: waiting for k10.txt, which another program is using (close it there to go on)"; then
  tmux -L "$socket" send-keys C-c
  screen_wait "k10: interrupted while waiting for k10.txt; nothing was saved" && screen_wait ended
fi
wait "$holder"
same "Ctrl-C while the save waited: the record file" "$work/record.crlf" "$work/held-break/k10.txt"
end_terminal
