#!/usr/bin/env bash
# A packed program that sets one variable and removes another, run from an
# interactive bash and zsh with the shell-init hook: the next command line
# sees both changes, also after a program that Ctrl-C ended. Existing prompt hooks keep running, with the status of
# the last command; the private directory goes when the shell ends.
set -euo pipefail
batrun=$(realpath "$1")
work=$(mktemp -d)
socket=env-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The script: Set "NEW=it's ø $(x)" (ø is 9Bh in code page 865), Set "GONE=", End.
value=$'it\'s \x9b $(x)'
{
  printf '\x00'
  printf '\x0e'; printf "\\x$(printf %02x $((4 + ${#value})))"; printf 'NEW=%s' "$value"
  printf '\x0e\x05GONE='
  printf '\x00'
} > "$work/set.img"
"$batrun" pack "$work/set.img" -o "$work/prog"
# Set "BROKEN=yes", then a key wait that Ctrl-C ends.
printf '\x00\x0e\x0aBROKEN=yes\x11\x08WAITING>K\x00\x00' > "$work/break.img"
"$batrun" pack "$work/break.img" -o "$work/wait"
mkdir "$work/tmp"

fail() {
  echo "FAIL: $*" >&2
  tmux -L "$socket" capture-pane -p -t t >&2 || true
  exit 1
}

# Waits until the pane shows a line that matches.
wait_for() {
  for _ in $(seq 1 100); do
    if tmux -L "$socket" capture-pane -p -t t | grep -q -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "no line matching '$1'"
}

type_line() {
  tmux -L "$socket" send-keys -t t -l "$1"
  tmux -L "$socket" send-keys -t t Enter
}

check_shell() {
  local shell=$1 start=$2 hook_setup=$3
  tmux -L "$socket" -f /dev/null new-session -d -s t -x 160 -y 40 \
    "cd '$work' && env -i HOME='$work' PATH='$PATH' TERM=xterm LANG=C.UTF-8 TMPDIR='$work/tmp' $start"
  sleep 0.3
  type_line "$hook_setup"
  type_line "eval \"\$('$batrun' shell-init $shell)\""
  type_line "export GONE=1; false"
  wait_for '^PC:1'
  type_line "./prog"
  type_line "[ \"\$NEW\" = \"\$(printf 'it\\047s \\303\\270 \$(x)')\" ] && echo \"RESULT-\${GONE-unset}\""
  wait_for '^RESULT-unset$'
  type_line 'stat -c "MODE-%a" "${BATRUN_ENV_FILE%/*}"; ls -A "${BATRUN_ENV_FILE%/*}" | wc -l | sed "s/^/FILES-/"'
  wait_for '^MODE-700$'
  wait_for '^FILES-0$'
  # Ctrl-C during a key wait ends the program; its variable still arrives.
  type_line "./wait"
  wait_for '^WAITING>'
  tmux -L "$socket" send-keys -t t C-c
  type_line "echo \"BREAK-\$?-\${BROKEN-unset}\""
  wait_for '^BREAK-255-yes$'
  type_line "exit"
  for _ in $(seq 1 50); do
    tmux -L "$socket" has-session -t t 2>/dev/null || break
    sleep 0.1
  done
  [ -z "$(ls -A "$work/tmp")" ] || fail "$shell left $(ls -A "$work/tmp") behind"
  echo "ok: $shell"
}

check_shell bash "bash --norc --noprofile -i" "PROMPT_COMMAND='echo \"PC:\$?\"'"
check_shell zsh "zsh -f -i" "pc() { echo \"PC:\$?\"; }; precmd_functions=(pc)"
