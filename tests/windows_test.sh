#!/usr/bin/env bash
# Runs a Windows build of k10 under Wine on real cases and compares bytes with
# the golden files, in which every line end becomes CR LF, as Windows stores
# text. Needs Wine, and python3 for the line ends. K10_WINE names the Wine
# loader to run the programs with (`wine` by default; /usr/lib/wine/wine64 with
# WINELOADER set to it runs 64-bit programs where no 32-bit program can run).
#   windows_test.sh WINDOWS_BUILD NATIVE_BUILD FIXTURES
# where WINDOWS_BUILD holds k10.exe, system_io_probe.exe and names_probe.exe,
# and NATIVE_BUILD the Linux k10 and names_probe.
set -euo pipefail
exe=$(realpath "$1/k10.exe")
probe=$(realpath "$1/system_io_probe.exe")
names_probe=$(realpath "$1/names_probe.exe")
native=$(realpath "$2/k10")
native_names_probe=$(realpath "$2/names_probe")
fixtures=$(realpath "$3")

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-k10-tests}
# Wine reads the arguments and the files' names it is given in the locale's
# character set: UTF-8, whatever the caller's.
export LC_ALL=C.UTF-8
wine=${K10_WINE:-wine}
wineserver=${K10_WINESERVER:-/usr/lib/wine/wineserver}
command -v "$wine" >/dev/null || { echo "$wine is not installed" >&2; exit 1; }
# One Wine server for every run, started here and kept until the end: a
# server that ends between two runs while a third starts is a race no test
# should lose. The first start makes the prefix and says so on standard error.
"$wineserver" -p 2>/dev/null || true
"$wine" cmd /c exit >/dev/null 2>&1 || true

work=$(mktemp -d)
# Each terminal gets a tmux server of its own: a new session on the socket of
# one that is still ending fails with "server exited unexpectedly".
socket="k10-wine-$$-0"
sessions=0
end_terminal() { tmux -L "$socket" kill-server 2>/dev/null || true; }
trap 'end_terminal; "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0

crlf() { python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().replace(b"\n", b"\r\n"))' "$1"; }

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# same NAME EXPECTED_FILE ACTUAL_FILE
same() {
  if ! cmp -s "$2" "$3"; then
    fail "$1"
    diff <(od -c "$2") <(od -c "$3") | head -8 >&2 || true
  fi
}

# k10 DIR INPUT [ARGS...]: runs k10.exe in DIR; leaves stdout, stderr, status there.
k10() {
  local dir=$1 input=$2
  shift 2
  printf '%s' "$input" >"$dir/stdin"
  local status=0
  (cd "$dir" && "$wine" "$exe" "$@" <stdin >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}

# hold_lock DIR MILLISECONDS TEXT: starts the probe holding the append lock on
# DIR/k10.txt (then appending TEXT), as $holder, and waits until it holds it.
hold_lock() {
  (cd "$1" && "$wine" "$probe" hold k10.txt "$2" "$3" >holder.out 2>&1) &
  holder=$!
  for _ in $(seq 1 600); do grep -q locked "$1/holder.out" 2>/dev/null && break; sleep 0.1; done
  grep -q locked "$1/holder.out" || fail "the holder did not take the lock in $1"
}

expect_status() { [ "$(cat "$1/status")" = "$2" ] || fail "$3: status $(cat "$1/status"), not $2"; }

ann_lee=$'Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n'
crlf "$fixtures/dialogue_ann_lee.out" >"$work/dialogue.crlf"
crlf "$fixtures/record_ann_lee.txt" >"$work/record.crlf"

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

echo "== names: the same verdicts, clients, order and widths as on Linux"
"$native_names_probe" "$fixtures/names.txt" >"$work/names-linux"
"$wine" "$names_probe" "$fixtures/names.txt" | tr -d '\r' >"$work/names-windows" ||
  fail "names_probe.exe failed"
diff "$work/names-linux" "$work/names-windows" >&2 || fail "names read otherwise than on Linux"

echo "== desks named by a pattern, one set of records, ids as on Linux"
mkdir "$work/desks"
cp "$fixtures/report_history.txt" "$work/desks/k10.txt"
cp "$fixtures/report_caseload.txt" "$work/desks/desk2.txt"
cp "$fixtures/report_history.txt" "$work/desks/k10 (1).txt"
head -c 32 /dev/urandom >"$work/desks/clinic.key"
chmod 600 "$work/desks/clinic.key"
# The Linux build, given the files in the order the pattern finds them.
(cd "$work/desks" && "$native" report --clients --csv --as-of 2026-12-14 --pseudonyms clinic.key \
  desk2.txt 'k10 (1).txt' k10.txt >linux.csv 2>linux.err)
k10 "$work/desks" "" report --clients --csv --as-of 2026-12-14 --pseudonyms clinic.key '*.txt'
expect_status "$work/desks" 0 "desks by a pattern"
same "desks by a pattern: the pseudonymous caseload" "$work/desks/linux.csv" "$work/desks/stdout"
crlf "$work/desks/linux.err" >"$work/desks/linux.err.crlf"
same "desks by a pattern: the duplicates line" "$work/desks/linux.err.crlf" "$work/desks/stderr"
# Pseudonymous: the files by their places, as the pattern found them.
grep -q "file 3 of 3: 101 records are already in file 2 of 3; counted once" "$work/desks/stderr" ||
  fail "desks by a pattern: no duplicates line"
# A labelled pattern: each file it matches by the label and its place among them.
k10 "$work/desks" "" report --clients --csv --pseudonyms clinic.key --label desk '*.txt' \
  --label more 'k10 (?).txt'
expect_status "$work/desks" 0 "desks by a labelled pattern"
{
  printf 'k10: desk 1 of 3: record 15 has no name; it is a client of its own, outside attention and the outcomes\r\n'
  printf 'k10: desk 3 of 3: 101 records are already in desk 2 of 3; counted once\r\n'
  printf 'k10: more: 101 records are already in desk 2 of 3; counted once\r\n'
} >"$work/desks/expected"
same "desks by a labelled pattern: the duplicates lines" "$work/desks/expected" "$work/desks/stderr"
k10 "$work/desks" "" report --clients --csv --pseudonyms new.key desk2.txt
expect_status "$work/desks" 0 "a new key"
grep -q "new.key: made a new key, readable by you alone" "$work/desks/stderr" ||
  fail "a new key: not told"
[ "$(stat -c %s "$work/desks/new.key")" = 32 ] || fail "a new key: not 32 bytes"
# Wine has no place for the Unix group in an access list: whatever it grants
# the user it grants the group too, less its server's umask. The others' part
# is what shows the key was made for its owner alone.
mode=$(stat -c %a "$work/desks/new.key")
case $mode in 6?0) ;; *) fail "a new key: mode $mode, not for its owner alone" ;; esac
k10 "$work/desks" "" report --clients --csv --pseudonyms new.key desk2.txt
expect_status "$work/desks" 0 "the new key, read back"
chmod 644 "$work/desks/clinic.key"
k10 "$work/desks" "" report --csv --pseudonyms clinic.key desk2.txt
expect_status "$work/desks" 1 "a key others can read"
grep -q "clinic.key can be read or changed by others" "$work/desks/stderr" ||
  fail "a key others can read: not refused"

echo "== key files refused, in the words the Linux build uses"
# Each case: what it is | the name given | how it is made | the words after
# the name, none for a key that is used. Wine shows a Windows program the
# user's and everyone's part of a file's mode but not the group's: a key of
# mode 640 or 660 looks to k10.exe like one of 600, and only Linux tells them
# apart.
mkdir "$work/keys"
cp "$fixtures/report_caseload.txt" "$work/keys/desk.txt"
while IFS='|' read -r what name make said; do
  rm -rf "$work/keys/key" "$work/keys/real" "$work/keys/folder"
  if ! (cd "$work/keys" && eval "$make") 2>"$work/keys/made"; then
    echo "skipped: the key $what: $(cat "$work/keys/made")"
    continue
  fi
  k10 "$work/keys" "" report --csv --dates dmy --pseudonyms "$name" desk.txt
  if [ -z "$said" ]; then
    expect_status "$work/keys" 0 "the key $what"
    [ ! -s "$work/keys/stderr" ] || fail "the key $what: $(cat "$work/keys/stderr")"
  else
    expect_status "$work/keys" 1 "the key $what"
    grep -qF "k10: $name $said" "$work/keys/stderr" ||
      fail "the key $what: not \"$said\" but: $(cat "$work/keys/stderr")"
  fi
done <<'CASES'
of mode 600|key|head -c 32 /dev/urandom >key && chmod 600 key|
of mode 604|key|head -c 32 /dev/urandom >key && chmod 604 key|can be read or changed by others: let your account alone open it
of mode 644|key|head -c 32 /dev/urandom >key && chmod 644 key|can be read or changed by others: let your account alone open it
of mode 602|key|head -c 32 /dev/urandom >key && chmod 602 key|can be read or changed by others: let your account alone open it
of another user|key|head -c 32 /dev/urandom >key && chmod 600 key && chown nobody key|belongs to another user: use a key file of your own
a link to a key|key|head -c 32 /dev/urandom >real && chmod 600 real && ln -s real key|is a link: name the key file itself
a link to a folder|key|mkdir folder && ln -s folder key|is a link: name the key file itself
a folder|key|mkdir key|is not a regular file
a named pipe|key|mkfifo key|is not a regular file
a device|NUL|:|is not a regular file
empty|key|: >key && chmod 600 key|is empty
of 31 bytes|key|head -c 31 /dev/urandom >key && chmod 600 key|is not a key of 32 bytes
of 33 bytes|key|head -c 33 /dev/urandom >key && chmod 600 key|is not a key of 32 bytes
in no folder|gone/key|:|cannot be made: No such file or directory
CASES

echo "== names of files and folders in Unicode, each read as named"
# Beside each file, files its name would become in the ANSI code page: "?"
# for a letter it lacks (Зоя.txt as ???.txt, which Ann.txt and Bob.txt
# match), or a look-alike (Łukasz.txt as Lukasz.txt).
mkdir -p "$work/unicode/Записи"
# record_of FILE FIRST LAST ANSWER: a record the Linux build makes.
record_of() {
  local made
  made=$(mktemp -d "$work/made.XXXXXX")
  printf '%s %s 01/12/2026 %s %s %s %s %s %s %s %s %s %s\n' "$2" "$3" "$4" "$4" "$4" "$4" "$4" \
    "$4" "$4" "$4" "$4" "$4" | (cd "$made" && "$native" >/dev/null)
  mv "$made/k10.txt" "$1"
  rmdir "$made"
}
record_of "$work/unicode/Ann.txt" Ann Lee 2
record_of "$work/unicode/Bob.txt" Bob Lee 3
record_of "$work/unicode/Зоя.txt" Зоя Смирнова 4
record_of "$work/unicode/Łukasz.txt" Łukasz Nowak 1
record_of "$work/unicode/Lukasz.txt" Lukasz Nowak 5
record_of "$work/unicode/王小明.txt" 小明 王 2
record_of "$work/unicode/Записи/k10.txt" Анна Иванова 3
# same_as_linux WHAT LINUX_ARGS -- WINDOWS_ARGS: k10.exe's CSV and messages
# are the Linux build's, which reads exactly the files it is given.
same_as_linux() {
  local what=$1 linux=() windows=()
  shift
  while [ "$1" != -- ]; do linux+=("$1"); shift; done
  shift
  windows=("$@")
  local status=0
  (cd "$work/unicode" && "$native" "${linux[@]}" >linux.out 2>linux.err) || status=$?
  k10 "$work/unicode" "" "${windows[@]}"
  expect_status "$work/unicode" "$status" "$what"
  sed 's|Записи/|Записи\\|' "$work/unicode/linux.out" >"$work/unicode/expected"
  same "$what: the records" "$work/unicode/expected" "$work/unicode/stdout"
  sed 's|Записи/|Записи\\|' "$work/unicode/linux.err" >"$work/unicode/linux.err.windows"
  crlf "$work/unicode/linux.err.windows" >"$work/unicode/expected"
  same "$what: the messages" "$work/unicode/expected" "$work/unicode/stderr"
}
for name in Зоя.txt Łukasz.txt 王小明.txt; do
  same_as_linux "report of $name" report --csv "$name" -- report --csv "$name"
done
same_as_linux "report of a file in Записи" report --csv Записи/k10.txt -- report --csv 'Записи\k10.txt'
grep -q ',Анна,Иванова,' "$work/unicode/stdout" || fail "a file in Записи: $(cat "$work/unicode/stdout")"
all=$(cd "$work/unicode" && printf '%s\n' *.txt | LC_ALL=C sort)
mapfile -t all_files <<<"$all"
same_as_linux "a typed *.txt" report --csv "${all_files[@]}" -- report --csv '*.txt'
[ "$(grep -c '^1,' "$work/unicode/stdout")" = 6 ] || fail "a typed *.txt: not six files"
same_as_linux "--client Łukasz Nowak" report --client Łukasz Nowak --csv "${all_files[@]}" -- \
  report --client Łukasz Nowak --csv '*.txt'
[ "$(grep -c 'Nowak' "$work/unicode/stdout")" = 1 ] && grep -q '^1,Łukasz,Nowak,.*,10,' \
  "$work/unicode/stdout" || fail "--client Łukasz Nowak: $(cat "$work/unicode/stdout")"
same_as_linux "a pattern that matches nothing" report --csv 'Ж*.txt' -- report --csv 'Ж*.txt'
# In a folder named in Unicode, the interview saves there.
k10 "$work/unicode/Записи" "Зоя Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
expect_status "$work/unicode/Записи" 0 "an interview in Записи"
grep -qF "FIRST NAME:  Зоя"$'\t' "$work/unicode/Записи/k10.txt" ||
  fail "an interview in Записи: not saved there"

echo "== paths longer than 260 characters"
# A folder as long as Windows lets a program start in (its path and the
# record's name then pass 248 characters, where Windows needs the \\?\ form),
# and one of 300 characters, where it cannot start one at all.
long_folder() {
  local path=$1 want=$2
  while [ $((${#path} + 2)) -lt "$want" ]; do
    local part=$((want - ${#path} - 3))
    [ "$part" -le 40 ] || part=40
    path="$path/$(printf 'ż%.0s' $(seq 1 "$part"))"
  done
  mkdir -p "$path"
  printf '%s' "$path"
}
near=$(long_folder "$work/near" 250)
far=$(long_folder "$work/far" 300)
windows_name() { printf 'Z:%s' "${1//\//\\}"; }
k10 "$near" "$ann_lee"
expect_status "$near" 0 "an interview in a folder of $(($(windows_name "$near" | wc -m))) characters"
same "an interview in a long folder: the record" "$work/record.crlf" "$near/k10.txt"
cp "$work/record.crlf" "$far/k10.txt"
for given in "$(windows_name "$far")\\k10.txt" "${far#"$work/"}/k10.txt"; do
  k10 "$work" "" report --csv "$given"
  expect_status "$work" 0 "report of a file whose path is $(windows_name "$far/k10.txt" | wc -m) characters long"
  grep -q '^1,Ann,Lee,13/12/2026' "$work/stdout" || fail "a long path: $(cat "$work/stderr")"
done
# Wine opens a long path without the \\?\ form, as Windows does not: what the
# wide calls are given is checked on its own.
(cd "$near" && "$wine" "$probe" system-path k10.txt && "$wine" "$probe" system-path 'C:\k10.txt' &&
  "$wine" "$probe" system-path "\\\\server\\share\\${far#"$work/"}") | tr -d '\r' >"$work/system-paths"
printf '%s\n' "\\\\?\\$(windows_name "$near")\\k10.txt" 'C:\k10.txt' \
  "\\\\?\\UNC\\server\\share\\$(printf '%s' "${far#"$work/"}" | tr / '\\')" >"$work/system-paths.expected"
same "long paths in the \\?\ form" "$work/system-paths.expected" "$work/system-paths"
# Wine cannot start a program in the far folder: it starts it in C:\windows,
# where a record must not land.
rm -f "$WINEPREFIX/drive_c/windows/k10.txt"
k10 "$far" "$ann_lee"
expect_status "$far" 1 "an interview in a folder of 300 characters"
[ ! -s "$far/stdout" ] || fail "an interview in a folder of 300 characters: a question was asked"
grep -qF "k10: cannot save the record to k10.txt: k10 was started in C:\\windows, as Windows starts a program whose own folder it cannot use (a path over 260 characters); start k10 in the folder where the records are kept" \
  "$far/stderr" || fail "an interview in a folder of 300 characters: $(cat "$far/stderr")"
[ ! -e "$WINEPREFIX/drive_c/windows/k10.txt" ] || fail "a record landed in C:\\windows"
[ "$(wc -c <"$far/k10.txt")" = "$(wc -c <"$work/record.crlf")" ] || fail "the far record changed"

echo "== a k10.txt that cannot be opened"
mkdir -p "$work/blocked/k10.txt"
k10 "$work/blocked" "$ann_lee"
expect_status "$work/blocked" 1 "k10.txt a folder"
[ ! -s "$work/blocked/stdout" ] || fail "k10.txt a folder: a question was asked"
printf 'k10: cannot save the record to k10.txt: Is a directory\r\n' >"$work/blocked/expected"
same "k10.txt a folder: the message" "$work/blocked/expected" "$work/blocked/stderr"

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
  screen | grep -B1 -xF "Press Enter to close this window." | head -n 1 |
    grep -q "^Thank you for completing the K10 (" ||
    { fail "a window of its own: the prompt does not follow the thank-you line"; show_screen; }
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
end_terminal

echo "== k10 void: a private voids file, the same identity as on Linux, a report that honours it"
mkdir "$work/void" "$work/void-native"
k10 "$work/void" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
k10 "$work/void" "Ann Lee 12/12/2026 3 3 3 3 3 3 3 3 3 3"
cp "$work/void/k10.txt" "$work/void/before.txt"
cp "$work/void/k10.txt" "$work/void-native/k10.txt"
k10 "$work/void" "" void --client ann LEE --date 13/12/2026 --reason "wrong client"
expect_status "$work/void" 0 "k10 void"
cmp -s "$work/void/before.txt" "$work/void/k10.txt" || fail "k10 void changed k10.txt"
grep -q $'^void\t[-0-9T:+]*\t[^\t]*\tAnn\tLee\t13/12/2026\t20\t[0-9a-f]\\{32\\}\twrong client\r$' \
  "$work/void/k10-voids.txt" || fail "k10 void wrote: $(od -c "$work/void/k10-voids.txt" | head -5)"
(cd "$work/void-native" && "$native" void --client Ann Lee --date 13/12/2026 --reason x >/dev/null) ||
  fail "the Linux k10 void failed on the Windows records"
[ "$(cut -f8 "$work/void/k10-voids.txt")" = "$(cut -f8 "$work/void-native/k10-voids.txt")" ] ||
  fail "the identity differs from Linux's"
acl=$(cd "$work/void" && "$wine" "$probe" acl k10-voids.txt | tr -d '\r')
case "$acl" in
  *WD*|*BU*|*AU*) fail "others may open the voids file: $acl" ;;
esac
k10 "$work/void" "" report --csv
[ "$(grep -c ',Ann,Lee,' "$work/void/stdout")" = 1 ] || fail "the voided record was reported"
k10 "$work/void" "" void --withdraw --client Ann Lee --date 2026-12-13 --reason "it was Ann"
expect_status "$work/void" 0 "k10 void --withdraw"
k10 "$work/void" "" report --csv
[ "$(grep -c ',Ann,Lee,' "$work/void/stdout")" = 2 ] || fail "the withdrawn void still held"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows checks failed" >&2
  exit 1
fi
echo "every Windows check passed"
