#!/usr/bin/env bash
# Ctrl-C while a program runs ends the program, not the script: batrun
# ignores it while it waits, the child ends as by Ctrl-C (error level at
# least 0100h), and the script goes on in its own terminal mode.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble interrupt <<'BSA'
    Echo "started"
    Run "/bin/sleep 30"
    If errorlevel 255 Echo "child interrupted"
    Echo "script goes on"
    GetKey "key? " k 0
    Echo "got %%k"
    End
BSA
start_shell
keys "cd $work && clear" Enter
run_in_pane "$batrun run $work/interrupt.img"
wait_for 'started'
# The child has made its execve and sleeps: batrun waits for it.
program=$(process_of "run $work/interrupt.img")
child=$(process_of "^/bin/sleep 30$" )
[ "$(ps -o ppid= -p "$child" | tr -d ' ')" = "$program" ] || fail "the sleep is not batrun's child"
wait_for_wchan "$child" nanosleep
keys C-c
wait_for 'key?'
pane | grep -q 'child interrupted' || fail "the error level was not that of Ctrl-C"
pane | grep -q 'script goes on' || fail "the script did not go on"
# One key, no Enter: the terminal is back in the run's mode.
keys x
wait_for 'got x'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
