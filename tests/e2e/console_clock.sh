#!/usr/bin/env bash
# The clock appears at its place before the next instruction and moves on a
# minute change while a key wait goes on. The time is set with faketime,
# running from 12:34:55, on the dynamically linked build (faketime's library
# is preloaded, which a static program does not load).
source "$(dirname "$0")/lib/tmux.bash" "$1"
dynamic=$(dirname "$batrun")/batrun_dynamic
[ -x "$dynamic" ] || fail "no $dynamic"
assemble clock <<'BSA'
    Clock on 75 1 15 4
    Pause "waiting"
    Echo "done"
    End
BSA
start_shell
run_in_pane "faketime -f '@2024-12-31 12:34:55' $dynamic run $work/clock.img"
wait_for 'waiting'
# The clock is drawn before Pause writes its prompt; give a loaded machine's
# terminal a moment to show both.
clock_in_row_1() { pane | head -1 | grep -q "$1"; }
wait_until clock_in_row_1 '12:34$' || fail "the clock is not in row 1 at column 75"
tmux -L "$socket" capture-pane -p -e -t t | head -1 | grep -q $'\e\\[97m\e\\[41m12:34' ||
  fail "the clock is not white on red"
wait_for '12:35$'
pane | grep -q 'done' && fail "the minute ended the wait"
keys x
wait_for 'done'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
