#!/usr/bin/env bash
# Function and cursor keys do not end a key wait; a lone Escape does. A key
# typed as UTF-8 arrives as its code-page byte. The terminal is as before
# afterwards.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble keys <<'BSA'
    Pause "waiting"
    Echo "ENDED"
    GetKey "key? " K 0
    Echo "[%%K]"
    End
BSA
start_shell
run_in_pane "$batrun run $work/keys.img"
wait_for 'waiting'
# The function and cursor keys, then Escape as the marker: had one of them
# ended the Pause, the GetKey after it would take the Escape instead of the
# ø typed later.
for key in F1 F5 F12 Up Left Home PageDown Delete BTab; do
  keys "$key"
done
keys Escape
wait_for 'ENDED'
wait_for 'key?'
keys F2 'ø'
wait_for '\[ø\]'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
