# A real terminal for the tests that type at k10: sourced by a test script,
# which then starts a command in a tmux pane and types each reply only once
# its prompt is on the screen. Sets `work`, a scratch folder removed at exit.
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="k10-terminal-test-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Runs `command` (shell words) in a new pane in `folder`; the pane then says
# how it ended, "k10 ended with status N".
start_terminal() {
  local folder=$1 command=$2
  tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 50 -c "$folder" \
    "$command; echo \"k10 ended with status \$?\"; sleep 600"
}

screen() { tmux -L "$socket" capture-pane -p -J -S - -E -; }

# Waits until the screen shows `text` `count` times.
wait_for() {
  local text=$1 count=${2:-1}
  for _ in $(seq 1 1200); do
    [ "$(screen | grep -cF -- "$text")" -ge "$count" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for \"$text\" on the screen:" >&2
  screen >&2
  exit 1
}

type_reply() { tmux -L "$socket" send-keys -l -- "$1"; tmux -L "$socket" send-keys Enter; }
