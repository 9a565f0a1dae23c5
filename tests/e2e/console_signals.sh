#!/usr/bin/env bash
# Every signal whose default action ends the program puts the terminal's
# settings back first and then ends it by that signal; Ctrl-Z under a
# wrapper shell (whose job the shell takes back at once) stops and resumes
# the program every time.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble wait_key <<'BSA'
    Pause "waiting"
    Echo "resumed"
    End
BSA
start_shell
tty=$(tmux -L "$socket" display -p -t t '#{pane_tty}')

# The settings are read by the wrapper right after the program ends, before
# the interactive shell puts back its own.
for signal in USR1 USR2 ALRM XCPU XFSZ VTALRM PIPE PROF; do
  clear_screen
  rm -f "$work/stty.inner" "$work/pid" "$work/code"
  run_in_pane "sh -c '$batrun run $work/wait_key.img & echo \$! > $work/pid; wait \$!; echo \$? > $work/code; stty -g > $work/stty.inner'"
  wait_for 'waiting'
  wait_until [ -s "$work/pid" ] || fail "no pid written"
  kill -"$signal" "$(cat "$work/pid")" || fail "no program to end"
  wait_for_exit > /dev/null
  code=$(cat "$work/code")
  [ "$code" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit code $code"
  cmp -s "$work/stty.before" "$work/stty.inner" || fail "SIG$signal left the terminal changed"
done

back_in_run_mode() {
  [ "$(cut -d' ' -f3 "/proc/$1/stat")" != T ] && stty -a -F "$tty" | grep -q -- '-icanon'
}

# The line is typed without run_in_pane: the shell goes on with the rest of
# a command line when its job stops.
for round in 1 2 3 4 5 6; do
  clear_screen
  rm -f "$work/stty.after"
  tmux -L "$socket" send-keys -t t "stty -g > $work/stty.before" Enter
  tmux -L "$socket" send-keys -t t "sh -c '$batrun run $work/wait_key.img; echo wrapper-done-\$?'" Enter
  wait_for 'waiting'
  tmux -L "$socket" send-keys -t t C-z
  wait_for 'Stopped'
  program=$(process_of "run $work/wait_key.img")
  tmux -L "$socket" send-keys -t t fg Enter
  # Continued and back in the run's mode: while it is stopped the terminal
  # is in line mode (the shell's line editor, -icanon, is done before fg).
  wait_until back_in_run_mode "$program" || fail "Ctrl-Z round $round: not back in the run's mode"
  tmux -L "$socket" send-keys -t t x
  wait_for 'wrapper-done-0'
  pane | grep -q resumed || fail "Ctrl-Z round $round: the script did not go on"
  tmux -L "$socket" send-keys -t t "stty -g > $work/stty.after" Enter
  wait_until [ -s "$work/stty.after" ] || fail "Ctrl-Z round $round: no settings after"
  expect_terminal_restored
done
echo PASS
