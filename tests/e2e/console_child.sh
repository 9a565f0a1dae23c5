#!/usr/bin/env bash
# A child program finds the terminal in the settings of batrun's start, and
# what the script writes afterwards lands after the child's output: the
# cursor is read back from the terminal.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble child <<'BSA'
    Echo "before"
    Run "/bin/sh -c 'stty -g > child.stty; echo child-output'"
    Echo "after"
    Pause "waiting"
    End
BSA
start_shell
keys "cd $work && clear" Enter
run_in_pane "$batrun run $work/child.img"
wait_for 'waiting'
lines=$(pane | grep -v '^$' | tail -4 | head -3 | tr '\n' ' ')
[ "$lines" = "before child-output after " ] || fail "lines in the wrong places: $lines"
keys Enter
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
cmp -s "$work/stty.before" "$work/child.stty" || fail "the child did not get the start settings"
expect_terminal_restored
echo PASS
