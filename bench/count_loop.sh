#!/usr/bin/env bash
# A Count loop of 65,535 passes, each pass a Set of a variable to a text that
# holds the counter and an If compare, against dash running the same loop,
# in each environment. Usage: bench/count_loop.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work

"$batrun" asm "$bench_here/count_loop.bsa" -o "$work/count_loop.img"
cat >"$work/count_loop.sh" <<'SH'
i=0
while [ $i -lt 65535 ]; do
  i=$((i + 1))
  x="v$i"
  if [ "$x" = abc ]; then echo never; fi
done
echo "$x"
SH

for environment in $bench_environments; do
  bench_load_environment "$environment"
  # Both must run the loop to its end.
  env -i "${bench_env[@]}" "$batrun" run "$work/count_loop.img" >"$work/batrun.out"
  env -i "${bench_env[@]}" /usr/bin/dash "$work/count_loop.sh" >"$work/dash.out"
  printf 'v65535\r\n' | cmp - "$work/batrun.out"
  printf 'v65535\n' | cmp - "$work/dash.out"
  bench_keep "count_loop/$environment.batrun" "$work/batrun.out"
  bench_paired "count loop, $environment environment" 20 \
    batrun "$batrun run $work/count_loop.img" dash "/usr/bin/dash $work/count_loop.sh"
  b=$(bench_median batrun) d=$(bench_median dash)
  python3 -c "import sys; b, d = map(float, sys.argv[1:]); print(f'  {b / 65535 * 1e9:.0f} ns a pass against {d / 65535 * 1e9:.0f}: dash / batrun = {d / b:.2f}')" "$b" "$d"
done
