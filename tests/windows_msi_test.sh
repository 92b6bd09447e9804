#!/usr/bin/env bash
# Builds the Windows Installer package of k10 (the msi target) and installs it
# under Wine as a desk would, in a Wine prefix and home of the test's own:
# `msiexec /i ... /qn` puts the zip's files, k10.exe, the README and its pages
# in docs/, in the user's programs folder and the two Start-menu shortcuts,
# which must start it with the right arguments in the records folder,
# Documents\K10, that the installer made; k10.exe run there
# saves its record there; a package of the same version built again, or of a
# newer one, replaces the installed one, and an older one is refused;
# `msiexec /x ... /qn` takes the program, its files and folders and the
# shortcuts away and leaves the records; and the records folder can be given
# when installing.
#   windows_msi_test.sh ARCH SOURCE NATIVE_BUILD
# ARCH is x86_64 or i686. Exits 77 (skipped) when the cross-compiler, Wine or
# wixl is not installed, or when this machine runs no 32-bit program: then the
# 32-bit package is still built and checked, and only its install is skipped.
set -euo pipefail
arch=$1
source_dir=$(realpath "$2")
native=$(realpath "$3")
build="$native/windows-$arch"

command -v "$arch-w64-mingw32-g++-posix" >/dev/null ||
  { echo "$arch-w64-mingw32-g++-posix is not installed: skipped"; exit 77; }
if [ "$arch" = x86_64 ]; then loader=/usr/lib/wine/wine64; else loader=/usr/lib/wine/wine; fi
[ -x "$loader" ] || { echo "$loader is not installed (Wine): skipped"; exit 77; }
for tool in wixl msiinfo msibuild; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install wixl msitools): skipped"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  # The Wine server of the test's own prefix, and only it.
  [ ! -d "$work/prefix" ] || WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# stop REASON: a failure after which nothing further can be checked.
stop() {
  echo "FAIL: $*" >&2
  exit 1
}

# The build's output goes to a log, shown when the build fails.
mkdir -p "$build"
log="$build/msi-build.log"
if ! { utf8proc=$(bash "$source_dir/tools/utf8proc-source.sh" "$native/utf8proc-source") &&
  cmake -S "$source_dir" -B "$build" --toolchain "$source_dir/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DK10_UTF8PROC_SOURCE="$utf8proc" &&
  cmake --build "$build" -j 2 --target msi; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  stop "the installer was not built (the whole output is in $log)"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "$arch" = x86_64 ]; then bits=win64 template="x64;1033"; else bits=win32 template="Intel;1033"; fi
msi="$build/k10-$version-$bits.msi"
[ -f "$msi" ] || stop "no $msi after the build"
grep -qF "msiexec /i k10-$version-win64.msi" "$source_dir/README.md" ||
  fail "the README does not name the installer of version $version"

echo "== the package: per-user, for $bits, of version $version"
msiinfo suminfo "$msi" >"$work/suminfo"
grep -qxF "Template: $template" "$work/suminfo" || fail "not a package for $bits: $(grep Template "$work/suminfo")"
# The word count's bit 8: no elevation asked; bit 2: the files are compressed.
word_count=$(sed -n 's/^Source: \([0-9]*\) .*/\1/p' "$work/suminfo")
[ $((word_count & 8)) = 8 ] || fail "the package asks for an administrator (word count $word_count)"
msiinfo export "$msi" Property | tr -d '\r' >"$work/properties"
! grep -q '^ALLUSERS' "$work/properties" || fail "the package installs for all users: $(grep '^ALLUSERS' "$work/properties")"
grep -qxF "ProductVersion	$version" "$work/properties" || fail "not version $version: $(grep ProductVersion "$work/properties")"

export WINEPREFIX="$work/prefix" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" WINELOADER=$loader
# No menu entries or file types of the Linux desktop, no Mono or Gecko.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
mkdir "$HOME" "$WINEPREFIX"
# One Wine server for the whole test: a program started just as an idle server
# was ending would lose its connection to it.
/usr/lib/wine/wineserver -p
if ! why=$("$loader" --version 2>&1 >/dev/null) || ! "$loader" cmd /c exit >/dev/null 2>&1; then
  echo "$arch: the installer was built and checked, but this machine cannot run it under Wine (${why:-$loader failed}): skipped"
  exit 77
fi

windows_path() { "$loader" winepath -w "$1" | tr -d '\r'; }
unix_path() { "$loader" winepath -u "$1" | tr -d '\r'; }
shell_folder() {
  "$loader" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v "$1" |
    tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
# wait_for WHAT COMMAND...: up to 30 seconds for COMMAND to succeed.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 300); do "$@" && return 0; sleep 0.1; done
  fail "$what"
  return 1
}
# msiexec ACTION PACKAGE NAME [PROPERTY=VALUE...]: runs msiexec quietly with a
# verbose log, kept in the build folder and shown when its status is not
# $expect (0 unless given).
msiexec() {
  local action=$1 package=$2 name=$3 status=0
  shift 3
  local log="$build/msiexec-$name.log"
  rm -f "$log"
  "$loader" msiexec "$action" "$(windows_path "$package")" /qn /l*v "$(windows_path "$log")" "$@" \
    >"$work/msiexec.out" 2>&1 || status=$?
  if [ "$status" != "${expect:-0}" ]; then
    cat "$work/msiexec.out" >&2
    [ ! -f "$log" ] || tr -d '\r' <"$log" | tail -n 60 >&2
    stop "msiexec $action $(basename "$package") $*: status $status, not ${expect:-0} (the log is $log)"
  fi
}

program_folder="$(shell_folder 'Local AppData')\\Programs\\K10"
menu_folder="$(shell_folder Programs)\\K10"
records_folder="$(shell_folder Personal)\\K10"
[ "$program_folder" != '\Programs\K10' ] && [ "$menu_folder" != '\K10' ] &&
  [ "$records_folder" != '\K10' ] || stop "Wine did not tell the user's folders"
program=$(unix_path "$program_folder")
menu=$(unix_path "$menu_folder")
records=$(unix_path "$records_folder")

echo "== msiexec /i: the program, its shortcuts and the records folder"
msiexec /i "$msi" install
wait_for "no k10.exe in $program_folder" test -f "$program/k10.exe"
# The zip of the same build: the installer puts the files it carries, the
# README's pages in docs/ among them, and no other, in the program folder.
(cd "$build" && rm -f ./*.zip && cpack -G ZIP >"$work/cpack.out" 2>&1) || { cat "$work/cpack.out" >&2; stop "no zip"; }
mkdir "$work/zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$build"/k10-*.zip "$work/zip"
carried=$(cd "$work/zip" && find . -type f | LC_ALL=C sort)
[ "$(grep -c '^\./docs/' <<<"$carried")" -gt 0 ] || fail "the zip carries no docs/"
installed=$(cd "$program" && find . -type f | LC_ALL=C sort)
[ "$installed" = "$carried" ] ||
  fail "the program folder holds other files than the zip: $(diff <(echo "$carried") <(echo "$installed") | grep '^[<>]')"
# Each strip stamps the time and a new checksum in a program's PE header.
same_file() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
def body(name):
    data = bytearray(open(name, "rb").read())
    if data[:2] == b"MZ":
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        data[pe + 8:pe + 12] = bytes(4)  # TimeDateStamp
        data[pe + 88:pe + 92] = bytes(4)  # CheckSum
    return data
sys.exit(body(sys.argv[1]) != body(sys.argv[2]))
PY
}
while read -r file; do
  same_file "$work/zip/$file" "$program/$file" || fail "$file is not the file the zip carries"
done <<<"$carried"
[ -d "$records" ] && [ -z "$(ls -A "$records")" ] || fail "no empty records folder $records_folder"
(cd "$work" && "$loader" "$program/k10.exe" --version | tr -d '\r' >"$work/version")
[ "$(cat "$work/version")" = "k10 $version" ] || fail "the installed k10.exe says $(cat "$work/version")"

echo "== the Start-menu shortcuts"
# name|arguments: each starts the installed k10.exe in the records folder.
while IFS='|' read -r name arguments; do
  link="$menu/$name.lnk"
  wait_for "no shortcut \"$name\" in $menu_folder" test -f "$link" || continue
  python3 "$source_dir/tests/windows/shell_link.py" "$link" >"$work/link" || { fail "$name: unreadable"; continue; }
  printf 'target=%s\narguments=%s\nworking folder=%s\n' "$program_folder\\k10.exe" "$arguments" \
    "$records_folder" >"$work/expected"
  # Windows Installer gives a folder with a closing backslash.
  sed 's/^\(working folder=.*\)\\$/\1/' "$work/link" >"$work/actual"
  diff "$work/expected" "$work/actual" >&2 || fail "the shortcut \"$name\" starts something else"
done <<'SHORTCUTS'
K10 questionnaire|
K10 caseload|report --clients --html --open
SHORTCUTS

echo "== the questionnaire's shortcut: an interview saved in the records folder"
# The program and folder the shortcut names, with the answers piped in.
link=$(python3 "$source_dir/tests/windows/shell_link.py" "$menu/K10 questionnaire.lnk")
target=$(unix_path "$(sed -n 's/^target=//p' <<<"$link")")
folder=$(unix_path "$(sed -n 's/^working folder=//p' <<<"$link")")
python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().replace(b"\n", b"\r\n"))' \
  "$source_dir/tests/fixtures/record_ann_lee.txt" >"$work/record"
status=0
(cd "$folder" && printf 'Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n' | "$loader" "$target" >"$work/run.out" 2>&1) ||
  status=$?
[ "$status" = 0 ] || fail "the interview ended with status $status: $(tail -n 3 "$work/run.out")"
cmp -s "$work/record" "$records/k10.txt" || fail "no record, or another, in $records_folder\\k10.txt"

echo "== another install replaces the installed package, unless it is older"
# The product codes installed for the user under k10's upgrade code, in the
# packed form Windows Installer keeps them in.
packed() {
  python3 -c 'import sys; g = sys.argv[1].strip("{}").replace("-", "")
print(g[7::-1] + g[11:7:-1] + g[15:11:-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2)))' "$1"
}
upgrade_code=$(sed -n 's/^UpgradeCode\t//p' "$work/properties")
installed_products() {
  "$loader" reg query "HKCU\\Software\\Microsoft\\Installer\\UpgradeCodes\\$(packed "$upgrade_code")" |
    tr -d '\r' | sed -n 's/^ *\([0-9A-F]\{32\}\) *REG_SZ.*/\1/p'
}
new_guid() { python3 -c 'import uuid; print("{%s}" % str(uuid.uuid4()).upper())'; }
first_code=$(sed -n 's/^ProductCode\t//p' "$work/properties")
# package|its version|msiexec's status|the product then installed. A package
# built again has a product code and a package code of its own. An older one
# ends with 1603, a fatal error, of which a Linux exit status keeps the low
# byte.
while IFS='|' read -r name package_version status installed; do
  if [ "$name" = first ]; then
    package=$msi code=$first_code
  else
    package="$work/$name.msi" code=$(new_guid)
    cp "$msi" "$package"
    msibuild "$package" -q "UPDATE Property SET Value = '$code' WHERE Property = 'ProductCode'" \
      -q "UPDATE Property SET Value = '$package_version' WHERE Property = 'ProductVersion'" \
      -s "K10" "the k10 developers" "$template" "$(new_guid)"
  fi
  eval "${name}_code=\$code"
  expect=$status msiexec /i "$package" "$name"
  expected_code=${installed}_code
  [ "$(installed_products)" = "$(packed "${!expected_code}")" ] ||
    fail "$name, version $package_version: not the $installed package alone is installed"
  [ -f "$program/k10.exe" ] || fail "$name, version $package_version: no k10.exe"
  cmp -s "$work/record" "$records/k10.txt" || fail "$name, version $package_version: the records changed"
done <<CASES
again|$version|0|again
newer|99.0.0|0|newer
first|$version|$((1603 % 256))|newer
CASES

echo "== msiexec /x: the program and its shortcuts go, the records stay"
msiexec /x "$work/newer.msi" uninstall
wait_for "k10.exe is still in $program_folder" test ! -e "$program/k10.exe"
wait_for "$program_folder is still there" test ! -e "$program" ||
  echo "  it holds: $(cd "$program" && find . -mindepth 1 | tr '\n' ' ')" >&2
for name in "K10 questionnaire" "K10 caseload"; do
  wait_for "the shortcut \"$name\" is still there" test ! -e "$menu/$name.lnk"
done
wait_for "$menu_folder is still there" test ! -e "$menu"
cmp -s "$work/record" "$records/k10.txt" || fail "uninstalling took or changed $records_folder\\k10.txt"

echo "== a records folder of the clinic's choice"
msiexec /i "$msi" chosen 'RECORDSFOLDER=C:\Records'
link=$(python3 "$source_dir/tests/windows/shell_link.py" "$menu/K10 caseload.lnk") ||
  stop "no caseload shortcut with a records folder given"
grep -qxF 'working folder=C:\Records\' <<<"$link" ||
  fail "a records folder given: the shortcut works in $(grep '^working folder' <<<"$link")"
[ -d "$(unix_path 'C:\Records')" ] || fail "a records folder given: it was not made"
msiexec /x "$msi" chosen-uninstall
wait_for "k10.exe is still installed" test ! -e "$program/k10.exe"
wait_for "$program_folder is still there" test ! -e "$program"

if [ "$failures" -gt 0 ]; then
  echo "$failures installer checks failed" >&2
  exit 1
fi
echo "every installer check passed"
