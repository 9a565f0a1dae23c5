#!/usr/bin/env bash
# However the program ends on the terminal, the shell's next line comes on
# column 1 below the lowest row the script drew: after Ctrl-C in a Menu,
# after a script that leaves the cursor above its drawing, and below a
# drawing on the last row (the terminal scrolls up one row for it). Output
# that scrolled the screen is followed by the prompt directly, with no blank
# row between.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble menu <<'BSA'
    ClearScreen
    Menu 10 5 20 "Menu"
      "One" done
      "Two" done
    EndMenu
done: End
BSA
assemble above <<'BSA'
    Locate 1 12
    Echo "low"
    Locate 1 3
    End
BSA
assemble last_row <<'BSA'
    Locate 1 25
    ShowDate 1 25
    Locate 1 1
    End
BSA
assemble many <<'BSA'
    Set "%%N=30"
    Count "%%N"
      Echo "line %%N"
    EndCount
    End
BSA
start_shell
pad="         "

run_in_pane "clear; $batrun run $work/menu.img"
wait_for_text 'Select:'
keys C-c
[ "$(wait_for_exit)" = 255 ] || fail "Ctrl-C in the Menu: exit code $(cat "$work/rc")"
wait_for_row 11 '$'
expect_row 10 "$pad└──────────────────┘"
expect_row 9 "$pad│ Select: ^C       │"

run_in_pane "clear; $batrun run $work/above.img"
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
wait_for_row 13 '$'
expect_row 12 "low"

run_in_pane "clear; $batrun run $work/last_row.img"
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
wait_for_row 25 '$'
row 24 | grep -qE '^[0-9]{2}\.[0-9]{2}\.[0-9]{2}$' || fail "the date is not on row 24 after the scroll"

# The run before also ended with the prompt on row 25: gone before the next
# run's wait.
clear_screen
run_in_pane "clear; $batrun run $work/many.img"
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
wait_for_row 25 '$'
expect_row 24 "line 30"
expect_terminal_restored
echo PASS
