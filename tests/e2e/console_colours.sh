#!/usr/bin/env bash
# Color then ClearScreen gives the whole screen the new colours (yellow on
# blue); attribute 07h is drawn in the terminal's own colours; standard
# output on the terminal keeps its own colours.
source "$(dirname "$0")/lib/tmux.bash" "$1"
assemble colours <<'BSA'
    Color 14 1
    ClearScreen
    Locate 1 5
    Echo "message"
    Color 7 0
    Locate 1 10
    ClearEol
    Pause "waiting"
    End
BSA
start_shell
run_in_pane "$batrun run $work/colours.img"
wait_for 'waiting'
# capture-pane -e gives a colour change where it happens; -N keeps blanks.
coloured=$(tmux -L "$socket" capture-pane -p -e -N -t t)
coloured_row() { sed -n "$1p" <<< "$coloured"; }
yellow_on_blue=$'\e[93m\e[44m'
default_colours=$'\e[39m\e[49m'
[[ "$(coloured_row 1)" == "$yellow_on_blue"* ]] || fail "row 1 is not yellow on blue: $(coloured_row 1 | cat -v)"
[[ "$(coloured_row 5)" == "${default_colours}message${yellow_on_blue}"* ]] ||
  fail "the message did not keep the terminal's colours: $(coloured_row 5 | cat -v)"
[[ "$(coloured_row 10)" == "$default_colours"* ]] || fail "ClearEol in 07h: $(coloured_row 10 | cat -v)"
[[ "$(coloured_row 11)" == "$yellow_on_blue"* ]] || fail "row 11: $(coloured_row 11 | cat -v)"
for r in $(seq 12 25); do
  [ "$(coloured_row "$r")" = "$(printf '%80s' '')" ] || fail "row $r is not blank in the colours above"
done
keys Enter
[ "$(wait_for_exit)" = 0 ] || fail "exit code $(cat "$work/rc")"
expect_terminal_restored
echo PASS
