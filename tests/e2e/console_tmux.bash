# Shared by the console_*.sh tests: a tmux session with a plain bash in an
# 80x25 window, a work directory, and waits on what the pane shows. Sourced
# with the batrun binary as $1.
set -euo pipefail
batrun=$(realpath "$1")
work=$(mktemp -d)
socket=console-$$-$RANDOM
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tmux -L "$socket" capture-pane -p -t t >&2 || true
  exit 1
}

start_shell() {
  printf 'set -g status off\nset -g escape-time 0\n' > "$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s t -x 80 -y 25 \
    "env -i PATH=$PATH HOME=$work TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
  # Keys typed before the shell reads its terminal would be echoed by the
  # terminal driver instead: wait for the prompt.
  wait_for '^\$'
}

# Runs a command line in the pane's shell: the terminal's settings before and
# after go to $work/stty.before and .after, the exit code to $work/rc.
run_in_pane() {
  rm -f "$work/rc"
  tmux -L "$socket" send-keys -t t \
    "stty -g > $work/stty.before; $1; echo \$? > $work/rc; stty -g > $work/stty.after" Enter
}

pane() { tmux -L "$socket" capture-pane -p -t t; }

wait_for() {
  for _ in $(seq 1 100); do
    if pane | grep -q -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "no line matching '$1'"
}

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
