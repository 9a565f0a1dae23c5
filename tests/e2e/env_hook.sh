#!/usr/bin/env bash
# The shell-init hook in bash and zsh, called as the prompt would call it:
# names the shell cannot assign (read-only specials) are passed over without
# losing the statements after them, and programs that end while the hook
# takes the file never lose their lines.
set -euo pipefail
batrun=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > readonly.bsa <<'BSA'
    Set "PPID=1"
    Set "LINENO=1"
    Set "ARGC=1"
    Set "HISTCMD=1"
    Set "ZSH_SUBSHELL=1"
    Set "TTYIDLE=1"
    Set "ZSH_EVAL_CONTEXT=1"
    Set "SHELLOPTS=1"
    Set "BASHOPTS=1"
    Set "AFTER=yes"
    End
BSA
printf '    Set "V%%1=1"\n    End\n' > one.bsa
"$batrun" pack readonly.bsa -o readonly
"$batrun" pack one.bsa -o one

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for shell in bash "zsh -f"; do
  mkdir -p "tmp-${shell%% *}"
  out=$(env -i PATH="$PATH" HOME="$work" TMPDIR="$work/tmp-${shell%% *}" $shell -c '
    eval "$("$1" shell-init "${2%% *}")"
    ./readonly
    __batrun_env_hook
    echo "AFTER=${AFTER-lost}"
    for i in $(seq 1 50); do ./one "$i" & done
    for i in $(seq 1 20); do __batrun_env_hook; done
    wait
    __batrun_env_hook
    n=0
    for i in $(seq 1 50); do eval "[ -n \"\${V$i-}\" ]" && n=$((n + 1)); done
    echo "ARRIVED=$n"
  ' sh "$batrun" "$shell" 2>&1) || fail "$shell: $out"
  case "$out" in *"AFTER=yes"*) ;; *) fail "$shell lost the lines after a read-only name: $out" ;; esac
  case "$out" in *"ARRIVED=50"*) ;; *) fail "$shell lost programs' lines: $out" ;; esac
  echo "ok: $shell"
done
