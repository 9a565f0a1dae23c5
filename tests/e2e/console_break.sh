#!/usr/bin/env bash
# Ctrl-C in a key wait and in a Wait ends the program with exit code 255 and
# "^C" at the cursor; SIGTERM ends it too, and so do Exit and a runtime
# error. Each time the terminal's settings are the same afterwards.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble wait_key <<'BSA'
    Pause "waiting"
    Echo "not reached"
    End
BSA
assemble delay <<'BSA'
    Echo "sleeping"
    Wait 30
    Echo "not reached"
    End
BSA
assemble deep <<'BSA'
    Echo "deep"
again:
    Call again
BSA
assemble exit <<'BSA'
    Clock on 1 1 7 0
    Exit 3
BSA
start_shell

run_in_pane "$batrun run $work/wait_key.img"
wait_for 'waiting'
keys C-c
[ "$(wait_for_exit)" = 255 ] || fail "Ctrl-C in a key wait: exit code $(cat "$work/rc")"
pane | grep -q 'waiting^C' || fail "no ^C after the prompt"
pane | grep -q 'not reached' && fail "the script went on"
expect_terminal_restored

clear_screen
run_in_pane "$batrun run $work/delay.img"
wait_for 'sleeping'
wait_for_wchan "$(process_of "run $work/delay.img")" nanosleep
keys C-c
[ "$(wait_for_exit)" = 255 ] || fail "Ctrl-C in a Wait: exit code $(cat "$work/rc")"
expect_terminal_restored

run_in_pane "sh -c 'echo \$\$ > $work/pid; exec $batrun run $work/wait_key.img'"
wait_for 'waiting'
kill -TERM "$(cat "$work/pid")" || fail "no program to end"
[ "$(wait_for_exit)" = 143 ] || fail "SIGTERM: exit code $(cat "$work/rc")"
expect_terminal_restored

run_in_pane "$batrun run $work/deep.img"
[ "$(wait_for_exit)" = 202 ] || fail "runtime error: exit code $(cat "$work/rc")"
expect_terminal_restored

run_in_pane "$batrun run $work/exit.img"
[ "$(wait_for_exit)" = 3 ] || fail "Exit: exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
