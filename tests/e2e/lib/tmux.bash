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

# How long a wait may take before it counts as a hang. Generous: a loaded
# 2-core machine or a sanitizer build is slow, and a wait ends as soon as its
# state shows.
wait_seconds=${BATRUN_E2E_WAIT:-60}

# Runs COMMAND... until it succeeds, checking every tenth of a second;
# returns 1 once wait_seconds have passed without it succeeding.
wait_until() {
  local deadline=$((SECONDS + wait_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  pane >&2 || true
  exit 1
}

# Ends the tmux server and goes on with a new one under a new name: a client
# of the old name could still meet the old server as it shuts down.
restart_server() {
  tmux -L "$socket" kill-server
  socket=e2e-$$-$RANDOM-$SECONDS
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
# The exit code is written last, under its name in one step, so that once
# $work/rc exists the settings after are there too.
run_in_pane() {
  rm -f "$work/rc" "$work/stty.before" "$work/stty.after"
  keys "stty -g > $work/stty.before; $1; echo \$? > $work/rc.new; stty -g > $work/stty.after; mv $work/rc.new $work/rc" Enter
}

# Clears the shell's window and waits until it shows nothing but the
# prompt, so that no later wait can be met by an earlier line.
clear_screen() {
  keys clear Enter
  wait_until only_prompt || fail "the screen was not cleared"
}
only_prompt() { [ "$(pane | sed 's/[[:space:]]*$//' | sed '/^$/d')" = '$' ]; }

# Types a line and Enter.
type_line() {
  keys -l "$1"
  keys Enter
}

# Waits until the window shows a line that grep, with the option given
# (-G a regular expression, -F a fixed text), finds; else fails with the message.
wait_for_line() {
  wait_until shows_line "$1" "$2" || fail "$3"
}
shows_line() { pane | grep -q "$1" -- "$2"; }

# Waits until the window shows a line matching the regular expression.
wait_for() { wait_for_line -G "$1" "no line matching '$1'"; }

# Waits until the window shows the text.
wait_for_text() { wait_for_line -F "$1" "timed out waiting for: $1"; }

# Waits until row N of the window is TEXT (trailing blanks removed).
wait_for_row() {
  wait_until row_is "$1" "$2" || fail "row $1 is [$(row "$1")], expected [$2]"
}
row_is() { [ "$(row "$1")" = "$2" ]; }

# The newest process whose command line matches PATTERN (pgrep -f), once
# there is one.
process_of() {
  wait_until pgrep -n -f -- "$1" || fail "no process matching '$1'"
}

# Waits until process PID blocks where the kernel's wait channel matches the
# regular expression: do_sys_poll is a key wait, hrtimer_nanosleep a Wait.
wait_for_wchan() {
  wait_until grep -qE "$2" "/proc/$1/wchan" 2>/dev/null ||
    fail "process $1 does not wait in $2 (it waits in $(cat "/proc/$1/wchan" 2>/dev/null))"
}

expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is [$got], expected [$2]"
}

# The exit code of run_in_pane's command, once it has ended.
wait_for_exit() {
  wait_until [ -e "$work/rc" ] || fail "the program did not end"
  cat "$work/rc"
}

expect_terminal_restored() {
  cmp -s "$work/stty.before" "$work/stty.after" ||
    fail "terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
}

assemble() {  # NAME, then the source on standard input
  cat > "$work/$1.bsa"
  "$batrun" asm "$work/$1.bsa" -o "$work/$1.img"
}
