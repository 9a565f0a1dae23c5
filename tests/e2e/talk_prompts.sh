#!/bin/bash
# GetKey, Input and Pause answered by typing on a real terminal.
set -u
source "$(dirname "$0")/lib/talk_tmux.bash"

cat > "$WORK/prompts.bsa" <<'BSA'
        GetKey "Key? " K 1
        Echo "key [%%K]"
        Input "Name? " N 0
        Echo "name [%%N]"
        Pause ""
        Echo "done"
BSA

start "$BATRUN run prompts.bsa"
wait_for "Key?"
keys F2 Up q
wait_for "key [Q]"
screen | grep -qF "Key? Q" || fail "the key is shown after the prompt"
wait_for "Name?"
# The terminal's own editing: the backspace takes the x back.
keys "Ada Løvex" BSpace "lace" Enter
wait_for "name [Ada Løvelace]"
wait_for "Press any key..."
sleep 0.2
screen | grep -qF "done" && fail "Pause did not wait"
keys z
wait_for "EXIT=0"
screen | grep -qF "Press any key..." || fail "the Pause prompt"
screen | grep -qx "done" || fail "done after the pause"
echo PASS
