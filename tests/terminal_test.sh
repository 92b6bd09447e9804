#!/usr/bin/env bash
# Runs k10 on a real terminal (a tmux pane), types each reply only once its
# prompt or question is on the screen, and checks the record against the one
# that piped input gives.
set -euo pipefail
k10=$1
fixtures=$2

. "$(dirname "$0")/tmux_terminal.sh"

mkdir "$work/terminal" "$work/piped"
start_terminal "$work/terminal" "'$k10'"

wait_for "FIRST NAME"
# At a terminal a detail takes a line of its own: two words are asked again.
type_reply "Ann Lee"
wait_for "Please enter one word of at most 200 characters"
wait_for "FIRST NAME" 2
type_reply Ann
wait_for "LAST NAME"
type_reply Lee
wait_for "TODAY'S DATE"
type_reply 13/12/2026
answers=(3 1 2 4 1 2 1 2 3 1)
for n in $(seq 1 10); do
  # The question, and its legend under it, are on the screen before the answer is typed.
  wait_for "Q$n:"
  wait_for "[5. All of the time]" "$n"
  if [ "$(screen | grep -cF "Q$((n + 1)):")" -ne 0 ]; then
    echo "question $((n + 1)) appeared before answer $n was typed" >&2
    exit 1
  fi
  type_reply "${answers[$((n - 1))]}"
done
wait_for "Thank you for completing the K10"
wait_for "k10 ended with status 0"

(cd "$work/piped" && printf 'Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n' | "$k10" >/dev/null)
cmp "$work/terminal/k10.txt" "$work/piped/k10.txt"
cmp "$work/terminal/k10.txt" "$fixtures/record_ann_lee.txt"
echo "terminal run recorded the same assessment as piped input"
