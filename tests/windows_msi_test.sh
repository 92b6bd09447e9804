#!/usr/bin/env bash
# Builds the Windows Installer package of k10 (the msi target) and installs it
# under Wine as a desk would, in a Wine prefix and home of the test's own:
# `msiexec /i ... /qn` puts the zip's files, k10.exe (with its icon and
# version), the README and its pages in docs/, in the user's programs folder,
# that folder on the user's PATH, so that a new Command Prompt finds k10, and
# the three Start-menu shortcuts, which must start k10 or a Command Prompt
# with the right arguments in the records folder, Documents\K10, that the
# installer made; k10.exe run there saves its record there; ALLUSERS=1 is
# refused; a package of the same version for the other Windows, or of a newer
# one, replaces the installed one and keeps its records folder, and an older
# one is refused; `msiexec /x ... /qn`, with the package or one built again of
# the same version, takes the program, its files and folders, the shortcuts
# and the PATH entry away and leaves the records; and the records folder can
# be given when installing.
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
# Add/Remove shows k10's icon, and no link that leads nowhere.
! grep -E '^(ARPURLINFOABOUT|ARPHELPLINK|ARPURLUPDATEINFO)	' "$work/properties" ||
  fail "the package names a link for Add/Remove"
grep -qxF "ARPPRODUCTICON	k10.ico" "$work/properties" || fail "no icon for Add/Remove"
(cd "$work" && msiinfo extract "$msi" Icon.k10.ico >"$work/icon") && cmp -s "$work/icon" "$source_dir/packaging/k10.ico" ||
  fail "the package's icon is not packaging/k10.ico"
publisher=$(sed -n 's/^Manufacturer\t//p' "$work/properties")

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

# A folder the user's PATH held before: the installer adds to it, after it.
"$loader" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools' /f >/dev/null 2>&1 ||
  stop "the user's PATH could not be set"

echo "== ALLUSERS=1: refused, as the installer is for the user who runs it"
# Wine logs no launch condition's message: the package holds it.
msiinfo export "$msi" LaunchCondition | tr -d '\r' | grep -q $'^NOT ALLUSERS\t.*without ALLUSERS' ||
  fail "no message refuses ALLUSERS"
for value in 1 2; do
  expect=$((1603 % 256)) msiexec /i "$msi" "allusers-$value" "ALLUSERS=$value"
  [ ! -e "$program/k10.exe" ] || fail "ALLUSERS=$value: k10.exe was installed"
done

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
# What File Properties and inventory tools read of k10.exe.
python3 "$source_dir/tests/windows/pe_resources.py" "$program/k10.exe" >"$work/resources"
for line in "icon=16 24 32 48 256" "file version=$version.0" "ProductName=K10" \
  "ProductVersion=$version" "FileVersion=$version" "CompanyName=$publisher"; do
  grep -qxF "$line" "$work/resources" || fail "k10.exe has no $line: $(tr '\n' ' ' <"$work/resources")"
done

echo "== k10 on the user's PATH: a new Command Prompt finds it"
# The user's own PATH, each folder on a line.
user_path() {
  "$loader" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path *REG_[A-Z_]* *//p' | tr ';' '\n'
}
# on_path COUNT: the program folder is on the user's PATH COUNT times.
on_path() { [ "$(user_path | grep -cixF -e "$program_folder" -e "$program_folder\\")" = "$1" ]; }
on_path 1 || fail "the user's PATH holds the program folder other than once: $(user_path | tr '\n' ';')"
[ "$(user_path | head -n 1)" = 'C:\Tools' ] && user_path | tail -n 1 | grep -qixF -e "$program_folder" -e "$program_folder\\" ||
  fail "the program folder is not added after what the user's PATH held: $(user_path | tr '\n' ';')"
# A program started now takes its environment from the registry, as a
# Command Prompt opened from the Start menu does.
(cd "$work" && "$loader" cmd /c k10 --version 2>&1 | tr -d '\r' >"$work/version")
[ "$(cat "$work/version")" = "k10 $version" ] || fail "a new Command Prompt: k10 --version says $(cat "$work/version")"

echo "== the Start-menu shortcuts"
# The Command Prompt of the package's Windows, as Windows Installer names it.
system_folder=$("$loader" cmd /c 'echo %SystemRoot%' | tr -d '\r')\\system32
if [ "$arch" = i686 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  system_folder=${system_folder%system32}syswow64
fi
# name|target|arguments|icon: each starts its program in the records folder;
# those of k10 show its icon, which Windows Installer keeps apart for them.
while IFS='|' read -r name target arguments icon; do
  link="$menu/$name.lnk"
  wait_for "no shortcut \"$name\" in $menu_folder" test -f "$link" || continue
  python3 "$source_dir/tests/windows/shell_link.py" "$link" >"$work/link" || { fail "$name: unreadable"; continue; }
  shown=$(sed -n 's/^icon=//p' "$work/link")
  if [ "$icon" = k10 ]; then
    case "$shown" in
      *\\k10.ico) cmp -s "$(unix_path "$shown")" "$source_dir/packaging/k10.ico" ||
        fail "the shortcut \"$name\" shows another icon than k10's: $shown" ;;
      *) fail "the shortcut \"$name\" shows no k10 icon: \"$shown\"" ;;
    esac
  fi
  printf 'target=%s\narguments=%s\nworking folder=%s\n' "$target" "$arguments" \
    "$records_folder" >"$work/expected"
  # Windows Installer gives a folder with a closing backslash.
  sed -e '/^icon=/d' -e 's/^\(working folder=.*\)\\$/\1/' "$work/link" >"$work/actual"
  diff -i "$work/expected" "$work/actual" >&2 || fail "the shortcut \"$name\" starts something else"
done <<SHORTCUTS
K10 questionnaire|$program_folder\\k10.exe||k10
K10 caseload|$program_folder\\k10.exe|report --clients --html --open|k10
K10 command prompt|$system_folder\\cmd.exe|/k k10 --version|
SHORTCUTS

echo "== the command prompt's shortcut: k10 found, in the records folder"
link=$(python3 "$source_dir/tests/windows/shell_link.py" "$menu/K10 command prompt.lnk")
target=$(unix_path "$(sed -n 's/^target=//p' <<<"$link")")
folder=$(unix_path "$(sed -n 's/^working folder=//p' <<<"$link")")
# shellcheck disable=SC2046  # the shortcut's arguments, as the shell splits them
(cd "$folder" && printf 'exit\r\n' | "$loader" "$target" $(sed -n 's/^arguments=//p' <<<"$link") 2>&1 |
  tr -d '\r' >"$work/prompt")
grep -qxF "k10 $version" "$work/prompt" || fail "the command prompt did not run k10 --version: $(cat "$work/prompt")"
grep -qiF "$records_folder>" "$work/prompt" || fail "the command prompt is not in $records_folder: $(cat "$work/prompt")"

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

echo "== another install replaces the installed package and keeps its records folder, unless it is older"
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
# works_in NAME: the folder the shortcut NAME starts its program in.
works_in() {
  python3 "$source_dir/tests/windows/shell_link.py" "$menu/$1.lnk" | sed -n 's/^working folder=\(.*\)\\$/\1/p'
}
# package|its version|RECORDSFOLDER given|msiexec's status|the product then
# installed|the records folder then. "other" is this version's package for
# the other Windows, whose product code is its own, as is a newer version's;
# the installed one's records folder stays unless another is given. An older
# one ends with 1603, a fatal error, of which a Linux exit status keeps the
# low byte.
while IFS='|' read -r name package_version given status installed folder; do
  if [ "$name" = first ]; then
    package=$msi code=$first_code
  else
    package="$work/$name.msi" code=$(new_guid)
    cp "$msi" "$package"
    msibuild "$package" -q "UPDATE Property SET Value = '$code' WHERE Property = 'ProductCode'" \
      -q "UPDATE Property SET Value = '$package_version' WHERE Property = 'ProductVersion'" \
      -s "K10" "$publisher" "$template" "$(new_guid)"
  fi
  eval "${name}_code=\$code"
  expect=$status msiexec /i "$package" "$name" ${given:+"RECORDSFOLDER=$given"}
  expected_code=${installed}_code
  [ "$(installed_products)" = "$(packed "${!expected_code}")" ] ||
    fail "$name, version $package_version: not the $installed package alone is installed"
  [ -f "$program/k10.exe" ] || fail "$name, version $package_version: no k10.exe"
  cmp -s "$work/record" "$records/k10.txt" || fail "$name, version $package_version: the records changed"
  for shortcut in "K10 questionnaire" "K10 caseload" "K10 command prompt"; do
    [ "$(works_in "$shortcut")" = "$folder" ] ||
      fail "$name, version $package_version: \"$shortcut\" works in $(works_in "$shortcut"), not $folder"
  done
  [ -d "$(unix_path "$folder")" ] || fail "$name, version $package_version: no records folder $folder"
  on_path 1 || fail "$name, version $package_version: the user's PATH: $(user_path | tr '\n' ';')"
done <<CASES
other|$version|C:\Records|0|other|C:\Records
newer|99.0.0||0|newer|C:\Records
first|$version||$((1603 % 256))|newer|C:\Records
CASES

echo "== msiexec /x: the program, its shortcuts and its PATH entry go, the records stay"
msiexec /x "$work/newer.msi" uninstall
wait_for "k10.exe is still in $program_folder" test ! -e "$program/k10.exe"
wait_for "$program_folder is still there" test ! -e "$program" ||
  echo "  it holds: $(cd "$program" && find . -mindepth 1 | tr '\n' ' ')" >&2
for name in "K10 questionnaire" "K10 caseload" "K10 command prompt"; do
  wait_for "the shortcut \"$name\" is still there" test ! -e "$menu/$name.lnk"
done
wait_for "$menu_folder is still there" test ! -e "$menu"
cmp -s "$work/record" "$records/k10.txt" || fail "uninstalling took or changed $records_folder\\k10.txt"
[ "$(user_path)" = 'C:\Tools' ] || fail "uninstalling left the user's PATH as $(user_path | tr '\n' ';')"

echo "== a records folder of the clinic's choice"
msiexec /i "$msi" chosen 'RECORDSFOLDER=C:\Records'
link=$(python3 "$source_dir/tests/windows/shell_link.py" "$menu/K10 caseload.lnk") ||
  stop "no caseload shortcut with a records folder given"
grep -qxF 'working folder=C:\Records\' <<<"$link" ||
  fail "a records folder given: the shortcut works in $(grep '^working folder' <<<"$link")"
[ -d "$(unix_path 'C:\Records')" ] || fail "a records folder given: it was not made"

echo "== msiexec /x with the package of the installed version built again"
# Every build of a version has its product code: the docs' `msiexec /x` with
# any package of the version installed removes it.
mv "$msi" "$work/first.msi"
cmake --build "$build" -j 2 --target msi >"$work/rebuild.out" 2>&1 || { cat "$work/rebuild.out" >&2; stop "not built again"; }
[ "$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')" = "$first_code" ] ||
  fail "a package built again has another product code"
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
[ "$(package_code "$msi")" != "$(package_code "$work/first.msi")" ] ||
  fail "a package built again has the same package code"
msiexec /x "$msi" rebuilt-uninstall
wait_for "k10.exe is still installed" test ! -e "$program/k10.exe"
wait_for "$program_folder is still there" test ! -e "$program"
[ -z "$(installed_products)" ] || fail "the package built again left a product installed"

if [ "$failures" -gt 0 ]; then
  echo "$failures installer checks failed" >&2
  exit 1
fi
echo "every installer check passed"
