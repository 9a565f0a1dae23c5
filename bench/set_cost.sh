#!/usr/bin/env bash
# What a Set costs in an environment of 1,000 variables (about 30 KB) and in
# the desktop one, against one of 10 variables. Each is a loop of 65,535
# passes of a Set (plus the Count's own assignment) less a bare start in the
# same environment, all four in one paired run.
# Usage: bench/set_cost.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
passes=65535

"$batrun" asm "$bench_here/set_cost.bsa" -o "$work/set.img"
printf 'End\n' >"$work/bare.bsa"
"$batrun" asm "$work/bare.bsa" -o "$work/bare.img"

# One command line per environment: /usr/bin/env -i and the words.
quoted() {
  bench_load_environment "$1"
  printf '/usr/bin/env -i'
  printf ' %q' "${bench_env[@]}"
}
bench_env=()
commands=()
for environment in ten desktop thousand; do
  env_words=$(quoted "$environment")
  env -i "${bench_env[@]}" "$batrun" run "$work/set.img" >"$work/out"
  printf 'v65535\r\n' | cmp - "$work/out"
  bench_keep "set_cost/$environment" "$work/out"
  commands+=("set-$environment" "$env_words $batrun run $work/set.img"
             "bare-$environment" "$env_words $batrun run $work/bare.img")
done
bench_env=()
[ -z "${BENCH_OUTPUT_ONLY:-}" ] || exit 0
bench_paired "Set loop and bare start, by environment" 15 "${commands[@]}" >/dev/null
python3 - "$passes" \
  "$(bench_median set-ten)" "$(bench_median bare-ten)" \
  "$(bench_median set-desktop)" "$(bench_median bare-desktop)" \
  "$(bench_median set-thousand)" "$(bench_median bare-thousand)" <<'PY'
import sys
passes = int(sys.argv[1])
t = list(map(float, sys.argv[2:]))
ten, desktop, thousand = [(t[i] - t[i + 1]) / passes for i in (0, 2, 4)]
print(f"Set pass: 10 variables {ten * 1e9:.0f} ns, desktop {desktop * 1e9:.0f} ns, "
      f"1,000 variables {thousand * 1e9:.0f} ns")
print(f"  desktop / 10 variables = {desktop / ten:.2f}, 1,000 / 10 variables = {thousand / ten:.2f}")
PY
