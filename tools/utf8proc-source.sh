#!/usr/bin/env bash
# Unpacks Debian's source package of utf8proc into DIR (once) and prints the
# folder that holds utf8proc.c, for the Windows builds:
#   cmake ... -DK10_UTF8PROC_SOURCE="$(bash tools/utf8proc-source.sh DIR)"
# It is the release of the library that Debian's libutf8proc-dev holds, so the
# Linux and Windows builds read names by the same tables. apt-get source needs
# deb-src entries: when the machine has none, they are made from its own
# entries for Debian's packages (run as root, or with sudo at hand).
set -euo pipefail
dir=${1:?usage: utf8proc-source.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# One fetch at a time, should two builds ask at once.
exec 9>"$dir/.lock"
flock 9

found() { find "$dir" -maxdepth 2 -name utf8proc.c -printf '%h\n' | head -n 1; }
if [ -n "$(found)" ]; then
  found
  exit 0
fi

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if ! apt-get source --print-uris utf8proc >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/k10-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      as_root tee "$list.sources" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | as_root tee "$list.list" >/dev/null
  fi
  as_root apt-get update >&2
fi
command -v dpkg-source >/dev/null || as_root apt-get install -y --no-install-recommends dpkg-dev >&2
(cd "$dir" && apt-get source utf8proc >&2)
[ -n "$(found)" ] || { echo "utf8proc-source.sh: no utf8proc.c in $dir" >&2; exit 1; }
found
