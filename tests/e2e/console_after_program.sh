#!/bin/bash
# Messages after a program's own output continue below it on the terminal,
# in the colours the script chose before.
source "$(dirname "$0")/lib/tmux.bash" "$1"

cat > "$work/after.bsa" <<'BSA'
        ClearScreen
        Echo "before"
        Run shell "echo child one; echo child two"
        Echo "after"
        Locate 30 10
        Echo "placed"
        Pause ""
BSA

start "$batrun run after.bsa"
wait_for_text "Press any key..."
expect_row 1 "before"
expect_row 2 "child one"
expect_row 3 "child two"
expect_row 4 "after"
expect_row 10 "                             placed"
keys x
wait_for_text "EXIT=0"
echo PASS
