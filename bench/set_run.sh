#!/usr/bin/env bash
# Run after Set in a large environment: 10 passes of a Set and a Run of
# "/usr/bin/true", against dash doing the same (export, then the program),
# and 10 Runs without a Set against dash's 10 runs, in the desktop
# environment plus 1,000, 10,000 and 100,000 more variables (BENCH_SIZES
# picks). Each size is one paired run of the four.
# Usage: bench/set_run.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
passes=10
rounds=${BENCH_ROUNDS:-10}
cd "$work"

cat >set_run.bsa <<BSA
    Set "%%N=$passes"
    Count "%%N"
      Set "X=%%N"
      Run "/usr/bin/true"
    EndCount
    End
BSA
cat >run.bsa <<BSA
    Count "$passes"
      Run "/usr/bin/true"
    EndCount
    End
BSA
cat >set_run.sh <<SH
i=0
while [ \$i -lt $passes ]; do
  export X=\$i
  /usr/bin/true
  i=\$((i + 1))
done
SH
cat >run.sh <<SH
i=0
while [ \$i -lt $passes ]; do
  /usr/bin/true
  i=\$((i + 1))
done
SH
"$batrun" asm set_run.bsa -o set_run.img
"$batrun" asm run.bsa -o run.img

for size in ${BENCH_SIZES:-1000 10000 100000}; do
  bench_load_environment desktop
  mapfile -t -O "${#bench_env[@]}" bench_env < <(seq -f 'V%06g=1' 1 "$size")
  env -i "${bench_env[@]}" "$batrun" run set_run.img
  [ -z "${BENCH_OUTPUT_ONLY:-}" ] || continue
  bench_paired "Set and Run, desktop environment and $size variables" "$rounds" \
    batrun "$batrun run $work/set_run.img" dash "/usr/bin/dash $work/set_run.sh" \
    batrun-run "$batrun run $work/run.img" dash-run "/usr/bin/dash $work/run.sh" >/dev/null
  python3 - "$size" "$passes" "$(bench_median batrun)" "$(bench_median dash)" \
    "$(bench_median batrun-run)" "$(bench_median dash-run)" <<'PY'
import sys
size, passes = int(sys.argv[1]), int(sys.argv[2])
b, d, br, dr = map(float, sys.argv[3:])
print(f"{size:>7,} variables: Set + Run {b / passes * 1e3:7.2f} ms a pass "
      f"(dash {d / passes * 1e3:6.2f}, {b / d:.2f}x); Run alone {br / passes * 1e3:7.2f} ms "
      f"(dash {dr / passes * 1e3:6.2f}, {br / dr:.2f}x)")
PY
done
