#!/bin/bash
# The README's first command: the packed demo opens with its menu.
set -u
source "$(dirname "$0")/lib/talk_tmux.bash"
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)

"$BATRUN" pack "$SOURCE_DIR/examples/demo.bsa" -o "$WORK/demo" || fail "pack"
start "./demo"
wait_for "Select:"
screen | grep -qF "Messages and redirection" || fail "the first item"
screen | grep -qF "Quit" || fail "the last item"
keys 1
wait_for "Press any key to return to the menu"
keys x
wait_for "Select:"
keys q
keys 8
wait_for "EXIT=0"
echo PASS
