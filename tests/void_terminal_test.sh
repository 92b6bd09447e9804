#!/usr/bin/env bash
# Runs `k10 void` on a real terminal (a tmux pane), types each reply only once
# its prompt is on the screen, and checks that one of two assessments is
# marked as a script would mark it, that k10.txt is as it was, and that a
# report then leaves the assessment out.
set -euo pipefail
k10=$1

. "$(dirname "$0")/tmux_terminal.sh"

mkdir "$work/terminal" "$work/scripted"
for dir in terminal scripted; do
  (cd "$work/$dir" &&
    printf 'Ann\nLee\n01/10/2026\n3\n4\n3\n4\n3\n4\n3\n4\n3\n3\n' | "$k10" >/dev/null &&
    printf 'Ann\nLee\n01/11/2026\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n' | "$k10" >/dev/null)
done
cp "$work/terminal/k10.txt" "$work/before.txt"

start_terminal "$work/terminal" "'$k10' void"

# Types a reply once the screen shows `text`, and fails if `next` is there first.
reply_to() {
  local text=$1 reply=$2 next=$3
  wait_for "$text"
  if [ "$(screen | grep -cF -- "$next")" -ne 0 ]; then
    echo "\"$next\" appeared before \"$reply\" was typed" >&2
    exit 1
  fi
  type_reply "$reply"
}

reply_to "FIRST NAME" Ann "LAST NAME"
reply_to "LAST NAME" Lee "Assessments of"
wait_for "  1. 01/10/2026  total 34  severe"
wait_for "  2. 01/11/2026  total 20  mild"
reply_to "Type its number, 1 to 2:" 2 "Why?"
reply_to "Why? Type one line:" "a test form on a real desk" "Save this mark?"
wait_for "To be marked as entered in error: Ann Lee, 01/11/2026, total 20 (mild)"
reply_to "Save this mark? Type yes or no:" yes "Voided:"
wait_for "Voided: Ann Lee, 01/11/2026, total 20 (mild), marked in k10-voids.txt"
wait_for "k10 ended with status 0"

cmp "$work/terminal/k10.txt" "$work/before.txt"
[ "$(wc -l <"$work/terminal/k10-voids.txt")" -eq 1 ] ||
  { echo "the voids file holds other than one mark:" >&2; cat "$work/terminal/k10-voids.txt" >&2; exit 1; }
[ "$(stat -c %a "$work/terminal/k10-voids.txt")" = 600 ]

# The script's mark of the same assessment names the same record: every field
# but the time and the reason agrees.
(cd "$work/scripted" &&
  "$k10" void --client Ann Lee --date 01/11/2026 --reason "a test form on a real desk" >/dev/null)
fields() { cut -f 1,3-9 "$1"; }
diff <(fields "$work/terminal/k10-voids.txt") <(fields "$work/scripted/k10-voids.txt")
grep -qP '^void\t[^\t]+\t[^\t]+\tAnn\tLee\t01/11/2026\t20\t[0-9a-f]{32}\ta test form on a real desk$' \
  "$work/terminal/k10-voids.txt"

# The report leaves the voided assessment out and keeps the other.
report=$(cd "$work/terminal" && "$k10" report --csv --dates dmy)
[ "$(printf '%s\n' "$report" | grep -c 'Ann,Lee')" -eq 1 ] ||
  { echo "the report holds other than one of Ann Lee's assessments:" >&2; echo "$report" >&2; exit 1; }
printf '%s\n' "$report" | grep -q '01/10/2026'
if printf '%s\n' "$report" | grep -q '01/11/2026'; then
  echo "the report still holds the voided assessment:" >&2
  echo "$report" >&2
  exit 1
fi
echo "a void at a terminal marked the one assessment chosen, as a script marks it"
