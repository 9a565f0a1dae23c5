#!/bin/bash
# A menu drawn on a real terminal, chosen by key; with BATRUN_MENU=arrows
# the terminal's cursor keys move the highlight bar and Enter takes it.
source "$(dirname "$0")/lib/tmux.bash" "$1"

cat > "$work/menu.bsa" <<'BSA'
        ClearScreen
        Menu 10 5 20 "Menu"
          "1 One" one
          "2 Two" two
          "3 Three" three
        EndMenu
one:    Echo "chose 1"
        End
two:    Echo "chose 2"
        End
three:  Echo "chose 3"
        End
BSA

start "$batrun run menu.bsa"
wait_for_text "Select:"
pad="         "
expect_row 5 "$pad┌Menu──────────────┐"
expect_row 6 "$pad│ 1 One            │"
expect_row 8 "$pad│ 3 Three          │"
expect_row 9 "$pad│                  │"
expect_row 10 "$pad│ Select:          │"
expect_row 11 "$pad└──────────────────┘"
# Keys out of range, then the choice: the keys go in that order, so a
# "Select: 2" with nothing before the 2 and "chose 2" prove the first four
# were dropped.
keys 4 0 x F1 2
wait_for_text "EXIT="
expect_row 10 "$pad│ Select: 2        │"
expect_row 13 "chose 2"
pane | grep -qF "EXIT=0" || fail "exit code"

restart_server
start "BATRUN_MENU=arrows $batrun run menu.bsa"
wait_for_text "Select:"
# The bar on the first item: its row inside the frame in reverse (black on
# light grey, 70h).
bar_on() {
  tmux -L "$socket" capture-pane -p -e -t t | sed -n "${1}p" | grep -qF $'\e[30m\e[47m '"$2"
}
wait_until bar_on 6 "1 One" || fail "no bar on the first item"
keys Down Down Up Enter
wait_for_text "EXIT="
expect_row 10 "$pad│ Select: 2        │"
expect_row 13 "chose 2"
bar_on 7 "2 Two" || fail "the bar is not on the item taken"
bar_on 6 "1 One" && fail "the bar stayed on the first item"
echo PASS
