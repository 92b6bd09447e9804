#!/usr/bin/env bash
# Installs from Debian's packages what k10 needs, and only what is missing:
#   tools/setup.sh program   to build and run k10: g++, CMake, make, utf8proc,
#                            nlohmann's JSON library, OpenSSL's libcrypto
#   tools/setup.sh tests     to build and run every test as well: GoogleTest,
#                            tmux, strace, clang-tidy, Chromium, pdftotext, sqlite3,
#                            PostgreSQL, pandas, LibreOffice Calc, the locales
#                            en_AU.UTF-8 and en_US.UTF-8 (for a desk's date
#                            format), Node.js
#                            and npm, MinGW-w64 and Wine for the Windows builds,
#                            wixl and msitools for their installers;
#                            then `npm ci` for the browser checks
# Runs apt-get as root, or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-}
case "$what" in
  program | tests) ;;
  *) echo "usage: tools/setup.sh program|tests" >&2; exit 2 ;;
esac

packages=(g++ cmake make libutf8proc-dev nlohmann-json3-dev libssl-dev)
if [ "$what" = tests ]; then
  packages+=(libgtest-dev locales tmux strace python3 python3-pandas clang-tidy chromium fonts-wqy-zenhei poppler-utils sqlite3 postgresql dpkg-dev
    libreoffice-calc-nogui
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 wixl msitools)
  # Node.js from elsewhere brings its own npm, which Debian's npm would conflict with.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done

if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null ||
      { echo "setup: as root, run: apt-get install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  # apt-get, waiting (up to ten minutes, and saying so) while another program,
  # such as an unattended upgrade, holds the package manager's lock.
  apt_get() {
    local log status waited=0
    log=$(mktemp)
    while :; do
      status=0
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$log" || status=$?
      if [ "$status" != 0 ] && [ "$waited" -lt 600 ] &&
        grep -q "Could not get lock\|Unable to lock\|Unable to acquire" "$log"; then
        [ "$waited" != 0 ] ||
          echo "setup: another program is using the package manager; waiting for it (up to ten minutes)" >&2
        sleep 5
        waited=$((waited + 5))
        continue
      fi
      cat "$log" >&2
      rm -f "$log"
      [ "$status" = 0 ] || echo "setup: apt-get $1 failed; nothing was built" >&2
      return "$status"
    done
  }
  echo "setup: installing ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$what" = tests ]; then
  # Two desks' date formats, day first and month first, for the report's tests.
  for name in en_AU en_US; do
    locale -a | grep -qix "$name.utf8" && continue
    if [ "$(id -u)" = 0 ]; then
      localedef -i "$name" -f UTF-8 "$name.UTF-8"
    else
      sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
  # axe-core and puppeteer-core for the browser checks, as the lock file pins them.
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
fi
