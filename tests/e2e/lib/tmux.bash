# Shared by the end-to-end tests: a private tmux server, a scratch
# directory, and waits on what the window shows. Sourced with the batrun
# binary as $1; sets $batrun, $work and $socket. The window is the session
# "t", opened by start_shell, start or open_window.
set -euo pipefail
batrun=$(realpath "$1")
work=$(mktemp -d)
socket=e2e-$$-$RANDOM
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

pane() { tmux -L "$socket" capture-pane -p -t t; }
keys() { tmux -L "$socket" send-keys -t t "$@"; }
# Row N (from 1) of the window, trailing blanks removed.
row() { pane | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  pane >&2 || true
  exit 1
}

# A window of COLUMNS x ROWS running COMMAND in $work, no status line.
open_window() {
  printf 'set -g status off\nset -g escape-time 0\n' > "$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s t -x "$1" -y "$2" -c "$work" "$3"
}

# A plain bash in an 80x25 window, for run_in_pane.
start_shell() {
  open_window 80 25 "env -i PATH=$PATH HOME=$work TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
  # Keys typed before the shell reads its terminal would be echoed by the
  # terminal driver instead: wait for the prompt.
  wait_for '^\$'
}

# COMMAND alone in an 80x25 window; "EXIT=N" shows after it ends.
start() {
  open_window 80 25 "env -u TMUX TERM=xterm-256color $1; echo \"EXIT=\$?\"; sleep 600"
}

# Runs a command line in the shell of start_shell: the terminal's settings
# before and after go to $work/stty.before and .after, the exit code to
# $work/rc.
run_in_pane() {
  rm -f "$work/rc"
  keys "stty -g > $work/stty.before; $1; echo \$? > $work/rc; stty -g > $work/stty.after" Enter
}

# Types a line and Enter.
type_line() {
  keys -l "$1"
  keys Enter
}

# Waits until the window shows a line that grep, with the option given
# (-G a regular expression, -F a fixed text), finds; else fails with the message.
wait_for_line() {
  for _ in $(seq 1 100); do
    if pane | grep -q "$1" -- "$2"; then return 0; fi
    sleep 0.1
  done
  fail "$3"
}

# Waits until the window shows a line matching the regular expression.
wait_for() { wait_for_line -G "$1" "no line matching '$1'"; }

# Waits until the window shows the text.
wait_for_text() { wait_for_line -F "$1" "timed out waiting for: $1"; }

# Waits until row N of the window is TEXT (trailing blanks removed).
wait_for_row() {
  for _ in $(seq 1 100); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "row $1 is [$(row "$1")], expected [$2]"
}

# The newest process whose command line matches PATTERN (pgrep -f), once
# there is one.
process_of() {
  local pid
  for _ in $(seq 1 100); do
    pid=$(pgrep -n -f -- "$1" || true)
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.1
  done
  fail "no process matching '$1'"
}

# Waits until process PID blocks where the kernel's wait channel matches the
# regular expression: do_sys_poll is a key wait, hrtimer_nanosleep a Wait.
wait_for_wchan() {
  for _ in $(seq 1 100); do
    grep -qE "$2" "/proc/$1/wchan" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "process $1 does not wait in $2 (it waits in $(cat "/proc/$1/wchan" 2>/dev/null))"
}

expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is [$got], expected [$2]"
}

# The exit code of run_in_pane's command, once it has ended.
wait_for_exit() {
  for _ in $(seq 1 100); do
    if [ -s "$work/rc" ] && [ -e "$work/stty.after" ]; then
      sleep 0.1
      cat "$work/rc"
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

expect_terminal_restored() {
  cmp -s "$work/stty.before" "$work/stty.after" ||
    fail "terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
}

assemble() {  # NAME, then the source on standard input
  cat > "$work/$1.bsa"
  "$batrun" asm "$work/$1.bsa" -o "$work/$1.img"
}
