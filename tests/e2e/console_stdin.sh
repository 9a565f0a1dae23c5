#!/usr/bin/env bash
# Standard input that is not a terminal gives keys and lines alike: a pipe
# answers an Input and then a Menu, while the screen is drawn on the
# terminal. BATRUN_KEYS=/dev/tty takes the keys from the terminal instead.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble setup <<'BSA'
    Input "Name: " N 0
    Menu 10 5 20 "Pick"
      "One" one
      "Two" two
    EndMenu
one: Echo "one for %%N"
    End
two: Echo "two for %%N"
    End
BSA
start_shell

run_in_pane "clear; printf 'Ola\n2' | $batrun run $work/setup.img"
wait_for_text 'two for Ola'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_row 5 "         ┌Pick──────────────┐"
expect_terminal_restored

# The Menu above showed "Select:" too: gone before the next run's wait.
clear_screen
run_in_pane "clear; printf 'Ada\n2' | BATRUN_KEYS=/dev/tty $batrun run $work/setup.img"
wait_for_text 'Select:'
keys 1
wait_for_text 'one for Ada'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
