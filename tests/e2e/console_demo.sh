#!/bin/bash
# The README's first command: the packed demo opens with its menu.
source "$(dirname "$0")/lib/tmux.bash" "$1"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)

"$batrun" pack "$SOURCE_DIR/examples/demo.bsa" -o "$work/demo" || fail "pack"
start "./demo"
wait_for_text "Select:"
pane | grep -qF "Messages and redirection" || fail "the first item"
pane | grep -qF "Quit" || fail "the last item"
keys 1
wait_for_text "Press any key to return to the menu"
keys x
wait_for_text "Select:"
keys q
keys 8
wait_for_text "EXIT=0"
echo PASS
