#!/usr/bin/env bash
# `If exist` of one name in a directory of 100,000 files, tests of a name
# that is there and of one that is not, against dash's `[ -e ]` (one stat a
# test), in each environment. The per-test figure is the difference between
# a run of many tests and one of a tenth as many, measured in the same paired
# run: what a test costs once the directory's listing is kept (the first
# test reads it, and the runs of both sizes pay that alike).
# Usage: bench/if_exist.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
files=100000
tests=${IF_EXIST_TESTS:-50}
few=$((tests / 10))
cd "$work"

mkdir many
(cd many && seq -f 'file%06g.txt' 1 $files | xargs touch)
script() {  # TESTS
  cat <<BSA
    Set "%%H=0"
    Count "$1"
      If exist "$work/many/file050000.txt" Set "%%H=1"
      If exist "$work/many/nothere.txt" Set "%%H=2"
    EndCount
    Echo "%%H"
    End
BSA
}
shell() {  # TESTS
  cat <<SH
h=0
i=0
while [ \$i -lt $1 ]; do
  if [ -e $work/many/file050000.txt ]; then h=1; fi
  if [ -e $work/many/nothere.txt ]; then h=2; fi
  i=\$((i + 1))
done
echo \$h
SH
}
script "$tests" >tests.bsa
script "$few" >few.bsa
"$batrun" asm tests.bsa -o tests.img
"$batrun" asm few.bsa -o few.img
shell "$tests" >tests.sh
shell "$few" >few.sh

for environment in $bench_environments; do
  bench_load_environment "$environment"
  env -i "${bench_env[@]}" "$batrun" run tests.img >batrun.out
  env -i "${bench_env[@]}" /usr/bin/dash tests.sh >dash.out
  printf '1\r\n' | cmp - batrun.out
  printf '1\n' | cmp - dash.out
  bench_keep "if_exist/$environment" batrun.out
  bench_paired "If exist x $((2 * tests)), $environment environment" 3 \
    batrun "$batrun run $work/tests.img" dash "/usr/bin/dash $work/tests.sh" \
    batrun-few "$batrun run $work/few.img" dash-few "/usr/bin/dash $work/few.sh"
  [ -z "${BENCH_OUTPUT_ONLY:-}" ] || continue
  python3 - "$((2 * (tests - few)))" "$(bench_median batrun)" "$(bench_median batrun-few)" \
    "$(bench_median dash)" "$(bench_median dash-few)" <<'PY'
import sys
n = int(sys.argv[1])
b, b0, d, d0 = map(float, sys.argv[2:])
bt, dt = (b - b0) / n, (d - d0) / n
print(f"  a test: batrun {bt * 1e6:.2f} us, dash's one stat {dt * 1e6:.2f} us: "
      f"batrun / dash = {bt / dt:.2f}")
PY
done
