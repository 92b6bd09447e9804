# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: runs of k10.exe
# and their records, the append lock, reports beside Linux's, input that ends
# early, replies asked again and names refused or kept.

echo "== a full run, then a second one appending"
mkdir "$work/run"
k10 "$work/run" "$ann_lee"
expect_status "$work/run" 0 "full run"
same "full run: the dialogue" "$work/dialogue.crlf" "$work/run/stdout"
same "full run: the record" "$work/record.crlf" "$work/run/k10.txt"
[ ! -s "$work/run/stderr" ] || fail "full run: standard error: $(cat "$work/run/stderr")"
k10 "$work/run" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
expect_status "$work/run" 0 "second run"
cat "$work/record.crlf" "$work/record.crlf" >"$work/two.crlf"
same "second run: two records" "$work/two.crlf" "$work/run/k10.txt"

echo "== the owner-only record file and its append lock"
acl=$(cd "$work/run" && "$wine" "$probe" acl k10.txt | tr -d '\r')
case "$acl" in
  D:*) ;;
  *) fail "no access list read: $acl" ;;
esac
case "$acl" in
  *WD*|*BU*|*AU*) fail "others may open the record file: $acl" ;;
esac
mkdir "$work/lock"
# A record file with one whole record and the first part of a second: while a
# writer holds the lock, the report waits, then reads the whole second record.
# The second is another assessment, a day later, so that it is no copy.
mkdir "$work/lock/second"
(cd "$work/lock/second" && printf 'Ann\nLee\n14/12/2026\n3 1 2 4 1 2 1 2 3 1\n' | "$native" >/dev/null)
head -c 1000 "$work/lock/second/k10.txt" >"$work/lock/first-part"
tail -c +1001 "$work/lock/second/k10.txt" >"$work/lock/rest"
{ cat "$work/record.crlf"; crlf "$work/lock/first-part"; } >"$work/lock/k10.txt"
hold_lock "$work/lock" 3000 rest
k10 "$work/lock" "" report --csv
wait "$holder" || fail "the holder failed: $(cat "$work/lock/holder.out")"
expect_status "$work/lock" 0 "report while a record is being appended"
[ ! -s "$work/lock/stderr" ] || fail "report while appending: $(cat "$work/lock/stderr")"
grep -q '^1,Ann,Lee,13/12/2026,' "$work/lock/stdout" && grep -q '^2,Ann,Lee,14/12/2026,' "$work/lock/stdout" ||
  fail "report while appending: $(cat "$work/lock/stdout")"
mkdir "$work/wait"
cp "$work/record.crlf" "$work/wait/k10.txt"
# The holder appends a mark before it lets go: a run that waited saves after it,
# however slowly either program starts or ends.
printf 'HELD' >"$work/wait/mark"
hold_lock "$work/wait" 3000 mark
k10 "$work/wait" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
wait "$holder" || fail "the holder failed: $(cat "$work/wait/holder.out")"
cat "$work/record.crlf" "$work/wait/mark" "$work/record.crlf" >"$work/wait/expected"
same "a run that waited for the lock" "$work/wait/expected" "$work/wait/k10.txt"
grep -q "^k10: waiting for k10.txt, which another program is writing" "$work/wait/stderr" ||
  fail "a run that waited for the lock: not told ($(cat "$work/wait/stderr"))"
same "a run that waited for the lock: the dialogue" "$work/dialogue.crlf" "$work/wait/stdout"

echo "== k10 report on the records the runs wrote, and on the golden record file"
for args in "report" "report --client ann LEE" "report --csv" "report --clients --json"; do
  # shellcheck disable=SC2086
  k10 "$work/run" "" $args
  expect_status "$work/run" 0 "$args"
  # shellcheck disable=SC2086
  (cd "$work/run" && "$native" $args >native.out)
  # CSV and JSON keep their own line ends, the same on every platform.
  if [ "$args" = "report --csv" ] || [ "$args" = "report --clients --json" ]; then
    cp "$work/run/native.out" "$work/run/expected"
  else
    crlf "$work/run/native.out" >"$work/run/expected"
  fi
  same "$args on the runs' records" "$work/run/expected" "$work/run/stdout"
done
mkdir "$work/golden"
crlf "$fixtures/report_records.txt" >"$work/golden/k10.txt"
for golden in "report:report_table.out" "report --client ann lee:report_client.out" \
              "report --csv:report_csv.out"; do
  args=${golden%%:*}
  # shellcheck disable=SC2086
  k10 "$work/golden" "" $args
  expect_status "$work/golden" 0 "$args (golden)"
  if [ "$args" = "report --csv" ]; then
    cp "$fixtures/${golden#*:}" "$work/golden/expected"
  else
    crlf "$fixtures/${golden#*:}" >"$work/golden/expected"
  fi
  same "$args on the golden records" "$work/golden/expected" "$work/golden/stdout"
done

echo "== the user's short-date format decides what the file's dates cannot"
mkdir "$work/desk"
crlf "$fixtures/record_ann_lee.txt" | sed 's#13/12/2026#01/02/2026#' >"$work/desk/k10.txt"
crlf "$fixtures/record_ann_lee.txt" | sed 's#13/12/2026#02/01/2026#' >>"$work/desk/k10.txt"
for case in "d/MM/yyyy:2026-02-01:day first:mdy" "M/d/yyyy:2026-01-02:month first:dmy"; do
  IFS=: read -r format first_iso order other <<<"$case"
  short_date "$format"
  k10 "$work/desk" "" report --csv
  expect_status "$work/desk" 0 "a report under $format"
  [ "$(sed -n 2p "$work/desk/stdout" | cut -d, -f18)" = "$first_iso" ] ||
    fail "under $format, 01/02/2026 is not read $order: $(sed -n 2p "$work/desk/stdout")"
  printf 'k10: k10.txt: nothing in the file tells whether its dates are day first or month first; they are read %s, as this desk'"'"'s date format (%s) has them; --dates %s reads them the other way\r\n' \
    "$order" "$format" "$other" >"$work/desk/expected"
  same "the line under $format" "$work/desk/expected" "$work/desk/stderr"
done
short_date yyyy-MM-dd

echo "== input that ends early, with Ctrl-Z or at the end of the file"
for input in $'Ann Lee 13/12/2026 3 1 2\n' $'Ann Lee 13/12/2026 3 1 2\x1a 4 1 2 1 2 3 1\n'; do
  mkdir -p "$work/early" && rm -f "$work/early/k10.txt"
  k10 "$work/early" "$input"
  expect_status "$work/early" 1 "input ending early"
  [ ! -e "$work/early/k10.txt" ] || fail "input ending early: a record file was left"
  printf 'k10: the input ended before the assessment was complete; nothing was recorded\r\n' \
    >"$work/early/expected"
  same "input ending early: the message" "$work/early/expected" "$work/early/stderr"
done

echo "== a rejected answer and a rejected date, asked again"
mkdir "$work/rejected"
k10 "$work/rejected" $'Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n'
expect_status "$work/rejected" 0 "rejected answers"
crlf "$fixtures/dialogue_ann_lee_rejected.out" >"$work/rejected/expected"
same "rejected answers: the dialogue" "$work/rejected/expected" "$work/rejected/stdout"
same "rejected answers: the record" "$work/record.crlf" "$work/rejected/k10.txt"
rm "$work/rejected/k10.txt"
k10 "$work/rejected" $'Ann Lee 13 Dec 2026\n13/12/2026 3 1 2 4 1 2 1 2 3 1\n'
expect_status "$work/rejected" 0 "rejected date"
grep -q $'Please enter the date as one word, such as 13/12/2026\r$' "$work/rejected/stdout" ||
  fail "rejected date: no reason given"
same "rejected date: the record" "$work/record.crlf" "$work/rejected/k10.txt"

echo "== names: invisible characters refused, the joiner kept, stored composed"
mkdir "$work/names"
for name in $'Ann\u00a0x' $'Ann\u200bx' $'Ann\u202ex' $'Ann\u200ex' $'Ann\ufeffx' $'\u2066Ann'; do
  rm -f "$work/names/k10.txt"
  k10 "$work/names" "$name Lee 1/1/1"$'\n'"Ann Lee 1/1/1 3 1 2 4 1 2 1 2 3 1"$'\n'
  grep -q "Please enter the name without spaces, control or invisible characters" \
    "$work/names/stdout" || fail "the name $(printf '%q' "$name") was not refused"
  head -c 16 "$work/names/k10.txt" | grep -q "^FIRST NAME:  Ann" || fail "no record after $(printf '%q' "$name")"
done
for name in $'a\u200db:a\u200db' $'Zoe\u0308:Zo\u00eb'; do
  rm -f "$work/names/k10.txt"
  k10 "$work/names" "${name%%:*} Lee 1/1/1 3 1 2 4 1 2 1 2 3 1"$'\n'
  head -c 40 "$work/names/k10.txt" | grep -qF "FIRST NAME:  ${name#*:}"$'\t' ||
    fail "the name $(printf '%q' "${name%%:*}") was not stored as $(printf '%q' "${name#*:}")"
done
