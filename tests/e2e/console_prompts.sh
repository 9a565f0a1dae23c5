#!/bin/bash
# GetKey, Input and Pause answered by typing on a real terminal.
source "$(dirname "$0")/lib/tmux.bash" "$1"

cat > "$work/prompts.bsa" <<'BSA'
        GetKey "Key? " K 1
        Echo "key [%%K]"
        Input "Name? " N 0
        Echo "name [%%N]"
        Pause ""
        Echo "done"
BSA

start "$batrun run prompts.bsa"
wait_for_text "Key?"
keys F2 Up q
wait_for_text "key [Q]"
pane | grep -qF "Key? Q" || fail "the key is shown after the prompt"
wait_for_text "Name?"
# The terminal's own editing: the backspace takes the x back.
keys "Ada Løvex" BSpace "lace" Enter
wait_for_text "name [Ada Løvelace]"
wait_for_text "Press any key..."
wait_for_wchan "$(process_of "run prompts.bsa")" poll
pane | grep -qF "done" && fail "Pause did not wait"
keys z
wait_for_text "EXIT=0"
pane | grep -qF "Press any key..." || fail "the Pause prompt"
pane | grep -qx "done" || fail "done after the pause"
echo PASS
