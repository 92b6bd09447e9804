# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: names read as on
# Linux, desks named by a pattern, key files refused, files and folders named
# in Unicode, paths longer than 260 characters and a k10.txt that cannot be
# opened.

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
# A pattern matches names in any letter case, as Windows' own names do.
k10 "$work/desks" "" report --clients --csv --as-of 2026-12-14 --pseudonyms clinic.key '*.TXT'
expect_status "$work/desks" 0 "desks by a pattern in capitals"
same "desks by a pattern in capitals: the caseload" "$work/desks/linux.csv" "$work/desks/stdout"
(cd "$work/desks" && "$native" report --clients --csv --as-of 2026-12-14 k10.txt >linux-k10.csv)
for pattern in 'K10.T?T' 'K1?.Txt' '*0.tXT'; do
  k10 "$work/desks" "" report --clients --csv --as-of 2026-12-14 "$pattern"
  expect_status "$work/desks" 0 "the pattern $pattern"
  same "the pattern $pattern: k10.txt alone" "$work/desks/linux-k10.csv" "$work/desks/stdout"
done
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
# In any letter case, Cyrillic and Polish too: Ł is no L.
same_as_linux "patterns in another letter case" report --csv --dates dmy Łukasz.txt Зоя.txt -- \
  report --csv --dates dmy 'łUKASZ.*' 'зОЯ.T?T'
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
