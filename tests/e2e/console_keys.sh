#!/usr/bin/env bash
# Function and cursor keys do not end a key wait; a lone Escape does. A key
# typed as UTF-8 arrives as its code-page byte. The terminal is as before
# afterwards.
source "$(dirname "$0")/console_tmux.bash"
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
for key in F1 F5 F12 Up Left Home PageDown Delete BTab; do
  tmux -L "$socket" send-keys -t t "$key"
done
sleep 0.5
pane | grep -q 'ENDED' && fail "a function or cursor key ended the wait"
tmux -L "$socket" send-keys -t t Escape
wait_for 'ENDED'
wait_for 'key?'
tmux -L "$socket" send-keys -t t F2 'ø'
wait_for '\[ø\]'
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
