# Shared by the talk_*.sh end-to-end tests: a private tmux server with one
# 80x25 window, a scratch directory, and waits on what the pane shows.
BATRUN=$(realpath "$1")
SOCKET="talk-$$"
WORK=$(mktemp -d)
cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Runs a command line in the window; its exit code shows as "EXIT=N" after it.
start() {
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "env -u TMUX TERM=xterm-256color $1; echo \"EXIT=\$?\"; sleep 600"
}
keys() { tmux -L "$SOCKET" send-keys "$@"; }
screen() { tmux -L "$SOCKET" capture-pane -p; }
# Row N (1-based) of the pane, trailing blanks removed.
row() { screen | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  screen
  exit 1
}

wait_for() {
  for _ in $(seq 1 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is [$got], expected [$2]"
}
