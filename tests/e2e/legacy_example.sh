#!/usr/bin/env bash
# The worked example of docs/legacy.md, run as written: its script block is
# saved as ~/old/setup.bsa, each "$ " line of its session runs in one shell
# (a fresh home, batrun on PATH), and what the session prints, with the home
# directory shown as "~", must be what the page shows. (Its first command,
# pack --target dos, needs the DOS toolchain; e2e.cmake leaves it out without.)
set -euo pipefail
batrun=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
page="$root/docs/legacy.md"
fail() { echo "legacy_example: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/old" "$scratch/bin"
ln -s "$batrun" "$scratch/bin/batrun"
# The page's blocks, by their fences.
block() { awk -v fence="\`\`\`$1" '$0 == fence { on = 1; next } on && $0 == "```" { exit } on' "$page"; }
block bsa >"$scratch/home/old/setup.bsa"
block console >"$scratch/session"
[ -s "$scratch/home/old/setup.bsa" ] || fail "no bsa block in $page"
[ -s "$scratch/session" ] || fail "no console block in $page"

# The commands alone, each echoed as the page shows it before it runs.
{
  echo 'set -e'
  while IFS= read -r line; do
    case $line in
      '$ '*) printf 'printf "%%s\\n" %q\n{ %s\n} </dev/null 2>&1\n' "$line" "${line#\$ }" ;;
    esac
  done <"$scratch/session"
} >"$scratch/commands"

out=$(cd "$scratch" && env -i HOME="$scratch/home" PATH="$scratch/bin:/usr/bin:/bin" \
  bash "$scratch/commands" 2>&1) || {
  diff <(cat "$scratch/session") <(printf '%s\n' "${out//"$scratch/home"/\~}") >&2 || true
  fail "the session stopped early (- page, + run)"
}
out=${out//"$scratch/home"/\~}
if [ "$out" != "$(cat "$scratch/session")" ]; then
  diff <(cat "$scratch/session") <(printf '%s\n' "$out") >&2 || true
  fail "the session's output differs from the page (- page, + run)"
fi
echo "legacy_example: ok"
