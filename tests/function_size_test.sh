#!/usr/bin/env bash
# No function of the program is longer than 80 lines: clang-tidy's
# readability-function-size over the rooms' sources, as the build compiles
# them (compile_commands.json).
#   function_size_test.sh SOURCE BUILD
# Exits 77 (skipped) when clang-tidy is not installed.
set -euo pipefail
source_dir=$(realpath "$1")
build=$(realpath "$2")
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed: skipped"; exit 77; }
cd "$source_dir"
mapfile -t sources < <(git ls-files 'app/*.cc' 'interview/*.cc' 'questionnaire/*.cc' \
  'record/*.cc' 'report/*.cc' 'text/*.cc' 'platform/system_io_posix.cc' 2>/dev/null ||
  find app interview questionnaire record report text -name '*.cc')
mapfile -t sources < <(printf '%s\n' "${sources[@]}" | grep -v '_test\.cc$')
status=0
output=$(clang-tidy -p "$build" --quiet --checks='-*,readability-function-size' \
  --warnings-as-errors='readability-function-size' \
  --config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 80}]}' \
  "${sources[@]}" 2>&1) || status=$?
if [ "$status" -ne 0 ] || grep -qE ': (warning|error):' <<<"$output"; then
  grep -E ': (warning|error):|note: [0-9]+ lines' <<<"$output" >&2 || echo "$output" >&2
  exit 1
fi
echo "${#sources[@]} files, no function over 80 lines"
