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
# short_date FORMAT: the user's short-date format, as Region settings set it.
short_date() {
  "$wine" reg add 'HKCU\Control Panel\International' /v sShortDate /d "$1" /f >/dev/null 2>&1
}
# A format that writes the year first says nothing of day and month, as the C
# locale the Linux runs compared with says nothing: the checks decide alike.
short_date yyyy-MM-dd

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

# The checks, by concern, in the order they run: each may use what the one
# before it made under $work.
checks=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/windows
# shellcheck source=tests/windows/runs.sh
source "$checks/runs.sh"
# shellcheck source=tests/windows/names_and_paths.sh
source "$checks/names_and_paths.sh"
# shellcheck source=tests/windows/console.sh
source "$checks/console.sh"
# shellcheck source=tests/windows/void.sh
source "$checks/void.sh"
# shellcheck source=tests/windows/held.sh
source "$checks/held.sh"
# shellcheck source=tests/windows/desk.sh
source "$checks/desk.sh"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows checks failed" >&2
  exit 1
fi
echo "every Windows check passed"
