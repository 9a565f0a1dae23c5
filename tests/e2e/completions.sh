#!/usr/bin/env bash
# The shell completions: bash completes commands, options and their values;
# the zsh one at least parses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/completions/batrun.bash"
fail() { echo "completions: $*" >&2; exit 1; }

# Completes the last word of the command line given.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _batrun
  echo "${COMPREPLY[*]}"
}
check() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "'$*' completes to '$got', not '$want'"
}
check "pack" batrun pa
check "shell-init" batrun she
check "--help --version" batrun --
check "bash zsh" batrun shell-init ""
check "disasm" batrun help di
check "--trace" batrun run --tr
check "lf crlf" batrun pack --line-end ""
check "--line-end" batrun pack --line
check "dos host" batrun pack --target ""
check "utf-8 cp" batrun pack --charset ""
check "arrows digits" batrun pack --menu ""
check "--menu" batrun pack --me
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch hello.bsa
check "hello.bsa" batrun run hel
command -v zsh >/dev/null && { zsh -n "$root/tools/completions/_batrun" || fail "zsh: syntax"; }
echo "completions: ok"
