#!/usr/bin/env bash
# A terminal resized while a Menu waits: the screen model takes the new size
# (cells beyond it cut, new cells blank in the attribute of the last clear)
# and the terminal is drawn again from it; the Menu goes on waiting and
# takes its key.
source "$(dirname "$0")/lib/tmux.bash" "$1"
cat > "$work/menu.bsa" <<'BSA'
        Color 14 1
        ClearScreen
        Menu 10 5 20 "Menu"
          "1 One" one
          "2 Two" two
        EndMenu
one:    Echo "chose 1"
        End
two:    Echo "chose 2"
        End
BSA
start "$batrun run menu.bsa"
wait_for_text "Select:"
pad="         "
# Smaller: the terminal keeps its lowest rows and scrolls the rest away;
# the redraw puts the model's top rows back in place.
tmux -L "$socket" resize-window -t t -x 60 -y 15
wait_for_row 5 "$pad┌Menu──────────────┐"
expect_row 6 "$pad│ 1 One            │"
expect_row 10 "$pad└──────────────────┘"
# Larger: the new cells are blank in the cleared screen's colours: the
# colours in force at the end of row 25 (blue) go on unchanged to the end.
tmux -L "$socket" resize-window -t t -x 90 -y 30
wait_for_row 5 "$pad┌Menu──────────────┐"
coloured() { tmux -L "$socket" capture-pane -p -e -N -t t; }
redrawn() {
  [ "$(coloured | wc -l)" = 30 ] && ! coloured | sed -n '26,30p' | grep -q $'\e' &&
    [[ $(coloured | head -25 | grep -o $'\e\\[[0-9;]*m' | tail -1) == *44m ]]
}
wait_until redrawn || fail "the rows the resize added are not in the cleared screen's blue"
keys 2
wait_for_text "EXIT="
expect_row 9 "$pad│ Select: 2        │"
expect_row 12 "chose 2"
pane | grep -qF "EXIT=0" || fail "exit code"
echo PASS
