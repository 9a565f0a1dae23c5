#!/usr/bin/env bash
# A packed program that sets one variable and removes another, run from an
# interactive bash and zsh with the shell-init hook: the next command line
# sees both changes, also after a program that Ctrl-C ended. Existing prompt
# hooks keep running, with the status of the last command; the private
# directory goes when the shell ends.
source "$(dirname "$0")/lib/tmux.bash" "$1"

assemble set <<'BSA'
    Set "NEW=it's ø $(x)"
    Set "GONE="
    End
BSA
"$batrun" pack "$work/set.img" -o "$work/prog"
# A key wait that Ctrl-C ends, after a Set.
assemble break <<'BSA'
    Set "BROKEN=yes"
    GetKey "WAITING>" K 0
    End
BSA
"$batrun" pack "$work/break.img" -o "$work/wait"
mkdir "$work/tmp"

session_ended() { ! tmux -L "$socket" has-session -t t 2>/dev/null; }

check_shell() {
  local shell=$1 start=$2 hook_setup=$3
  open_window 160 40 \
    "cd '$work' && env -i HOME='$work' PATH='$PATH' TERM=xterm LANG=C.UTF-8 TMPDIR='$work/tmp' $start"
  # The shell's first prompt: keys typed before it would meet the terminal
  # driver's echo instead of the line editor.
  wait_for '.'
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
  keys C-c
  type_line "echo \"BREAK-\$?-\${BROKEN-unset}\""
  wait_for '^BREAK-255-yes$'
  type_line "exit"
  wait_until session_ended || fail "$shell did not end"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$shell left $(ls -A "$work/tmp") behind"
  echo "ok: $shell"
}

check_shell bash "bash --norc --noprofile -i" "PROMPT_COMMAND='echo \"PC:\$?\"'"
check_shell zsh "zsh -f -i" "pc() { echo \"PC:\$?\"; }; precmd_functions=(pc)"
