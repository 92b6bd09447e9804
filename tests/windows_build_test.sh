#!/usr/bin/env bash
# Cross-builds k10.exe for Windows with MinGW-w64, with utf8proc from Debian's
# source package, checks that it needs no DLL beyond those every Windows has
# and that its zip holds k10.exe, the README, the pages under docs/ that the
# README links to and utf8proc's licence, with no link of theirs leading
# outside the zip, then runs it under Wine (tests/windows_test.sh).
#   windows_build_test.sh ARCH SOURCE NATIVE_BUILD
# ARCH is x86_64 or i686. Exits 77 (skipped) when the cross-compiler or Wine
# is not installed, or when this machine runs no 32-bit program: then the
# 32-bit build is still built and checked, and only its run is skipped.
set -euo pipefail
arch=$1
source_dir=$(realpath "$2")
native=$(realpath "$3")
build="$native/windows-$arch"

command -v "$arch-w64-mingw32-g++-posix" >/dev/null ||
  { echo "$arch-w64-mingw32-g++-posix is not installed: skipped"; exit 77; }
# 64-bit programs run under the 64-bit loader itself: Debian's `wine` script
# starts the 32-bit one whenever wine32 is installed.
if [ "$arch" = x86_64 ]; then loader=/usr/lib/wine/wine64; else loader=/usr/lib/wine/wine; fi
[ -x "$loader" ] || { echo "$loader is not installed (Wine): skipped"; exit 77; }

# The build's output is kept in a log, shown whole when the build fails.
mkdir -p "$build"
log="$build/build.log"
if ! {
  utf8proc=$(bash "$source_dir/tools/utf8proc-source.sh" "$native/utf8proc-source") &&
    cmake -S "$source_dir" -B "$build" --toolchain "$source_dir/cmake/mingw-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DK10_UTF8PROC_SOURCE="$utf8proc" &&
    cmake --build "$build" -j 2
} >"$log" 2>&1; then
  echo "FAIL: the $arch build failed; its log, $log:" >&2
  cat "$log" >&2
  exit 1
fi

imports=$("$arch-w64-mingw32-objdump" -p "$build/k10.exe" | sed -n 's/.*DLL Name: //p')
if grep -viE '^(kernel32|advapi32|bcrypt|msvcrt|shell32)\.dll$' <<<"$imports"; then
  echo "FAIL: k10.exe needs other DLLs" >&2
  exit 1
fi
if ! (cd "$build" && rm -f ./*.zip && cpack -G ZIP) >>"$log" 2>&1; then
  echo "FAIL: the $arch zip could not be made; the log, $log:" >&2
  cat "$log" >&2
  exit 1
fi
# The zip's files, and every relative link of README.txt and of the pages
# beside it leads to one of them (or to docs/, their folder).
python3 - "$build"/k10-*.zip <<'PY'
import posixpath, re, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(name for name in archive.namelist() if not name.endswith("/"))
guides = ["design.md", "development.md", "interview.md", "k10.1", "record-format.md",
          "report-client.png", "report-long-history.png", "reports.md",
          "spreadsheets-and-databases.md", "voids-format.md", "windows.md"]
expected = sorted(["README.txt", "k10.exe", "utf8proc-LICENSE.txt"] + ["docs/" + g for g in guides])
assert names == expected, f"the zip holds {names}, not {expected}"
folders = {posixpath.dirname(name) + "/" for name in names}
broken = []
for page in (name for name in names if name.endswith((".txt", ".md")) and name != "utf8proc-LICENSE.txt"):
    text = archive.read(page).decode("utf-8")
    for target in re.findall(r"\]\(([^)\s]+)", text):
        path = target.split("#")[0]
        if not path or re.match(r"[a-z]+:", path):
            continue
        path = posixpath.normpath(posixpath.join(posixpath.dirname(page), path))
        if path not in names and path + "/" not in folders:
            broken.append(f"{page}: {target}")
assert not broken, "links to files the zip does not hold: " + ", ".join(broken)
PY

export WINEPREFIX="$native/wine-$arch"
if ! why=$(WINEDEBUG=-all "$loader" --version 2>&1 >/dev/null) ||
  ! WINEDEBUG=-all "$loader" cmd /c exit >/dev/null 2>&1; then
  echo "$arch: built and checked, but this machine cannot run it under Wine (${why:-$loader failed}): skipped"
  exit 77
fi
WINELOADER=$loader K10_WINE=$loader bash "$source_dir/tests/windows_test.sh" "$build" "$native" \
  "$source_dir/tests/fixtures"
