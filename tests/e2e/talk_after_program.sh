#!/bin/bash
# Messages after a program's own output continue below it on the terminal,
# in the colours the script chose before.
set -u
source "$(dirname "$0")/lib/talk_tmux.bash"

cat > "$WORK/after.bsa" <<'BSA'
        ClearScreen
        Echo "before"
        Run shell "echo child one; echo child two"
        Echo "after"
        Locate 30 10
        Echo "placed"
        Pause ""
BSA

start "$BATRUN run after.bsa"
wait_for "Press any key..."
expect_row 1 "before"
expect_row 2 "child one"
expect_row 3 "child two"
expect_row 4 "after"
expect_row 10 "                             placed"
keys x
wait_for "EXIT=0"
echo PASS
