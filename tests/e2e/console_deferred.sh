#!/usr/bin/env bash
# A script that has used no console yet leaves the terminal in its own mode
# (its output goes to a file); its first key read puts the run's mode on,
# the key arrives, and the end puts the terminal back as it was, as does a
# SIGTERM once the console has started.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble deferred <<'BSA'
    Echo "started"
wait:
    If not exist "go" Goto wait
    GetKey "key? " K 0
    Echo "[%%K]"
    End
BSA
start_shell
tty=$(tmux -L "$socket" display -p -t t '#{pane_tty}')
# Runs COMMAND in the pane and waits for the script's first line.
run_until_started() {
  run_in_pane "$1"
  wait_until grep -q started "$work/out.txt" 2>/dev/null || fail "the script did not start"
}
run_until_started "$batrun run $work/deferred.img > $work/out.txt"
[ "$(stty -g -F "$tty")" = "$(cat "$work/stty.before")" ] ||
  fail "the terminal's mode changed before any console operation"
wait_for_run_mode() {
  wait_until in_run_mode || fail "the key read left the terminal in line mode"
}
in_run_mode() { stty -a -F "$tty" | grep -q -- '-icanon'; }
touch "$work/go"
wait_for_run_mode
keys y
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
grep -q '\[y\]' "$work/out.txt" || fail "the key did not arrive: $(cat "$work/out.txt")"
expect_terminal_restored

# An Enter typed before the console started (the terminal's line mode made
# it a line feed) is still Enter, a carriage return, for the key read.
rm -f "$work/go" "$work/out.txt"
clear_screen
run_until_started "$batrun run $work/deferred.img > $work/out.txt"
# The terminal's line mode echoes the Enter: the cursor goes down a row.
cursor_row() { tmux -L "$socket" display -p -t t '#{cursor_y}'; }
before=$(cursor_row)
keys Enter
cursor_moved() { [ "$(cursor_row)" != "$before" ]; }
wait_until cursor_moved || fail "the Enter typed ahead was not echoed"
touch "$work/go"
[ "$(wait_for_exit)" = 0 ] || fail "typed ahead: exit code $(cat "$work/rc")"
grep -q $'\[\r\]' "$work/out.txt" ||
  fail "an Enter typed ahead did not arrive as Enter: $(od -c "$work/out.txt")"
expect_terminal_restored

# The settings are read by the wrapper right after the program ends.
rm -f "$work/go" "$work/out.txt" "$work/pid" "$work/code"
clear_screen
run_until_started "sh -c '$batrun run $work/deferred.img > $work/out.txt & echo \$! > $work/pid; wait \$!; echo \$? > $work/code; stty -g > $work/stty.inner'"
touch "$work/go"
wait_for_run_mode
wait_until [ -s "$work/pid" ] || fail "no pid written"
kill -TERM "$(cat "$work/pid")"
wait_for_exit > /dev/null
[ "$(cat "$work/code")" = 143 ] || fail "SIGTERM: exit code $(cat "$work/code")"
cmp -s "$work/stty.before" "$work/stty.inner" || fail "SIGTERM left the terminal changed"
echo PASS
