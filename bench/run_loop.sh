#!/usr/bin/env bash
# The cost of starting a program: a Count loop of 1,000 passes, each a Run of
# "/usr/bin/true", against dash running /usr/bin/true 1,000 times; and the
# same with "tru" (a copy of true) found through a PATH of three directories,
# the last holding it, against dash finding it through the same PATH.
# Usage: bench/run_loop.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
passes=1000
# The counted rounds of each comparison. A launch costs the same on both
# sides but for a few microseconds in some 600, less than what the machine
# drifts between rounds: BENCH_ROUNDS=30 narrows the medians.
rounds=${BENCH_ROUNDS:-10}
cd "$work"

mkdir -p bin1 bin2 bin3
cp /usr/bin/true bin3/tru
for name in direct tru; do
  program=/usr/bin/true
  [ $name = tru ] && program=tru
  cat >$name.bsa <<BSA
    Count "$passes"
        Run "$program"
    EndCount
    Run "/usr/bin/false"
    If errorlevel 1 Echo "done"
    End
BSA
  "$batrun" asm $name.bsa -o $name.img
  cat >$name.sh <<SH
i=0
while [ \$i -lt $passes ]; do
  $program
  i=\$((i + 1))
done
/usr/bin/false || echo done
SH
done
path=PATH=$work/bin1:$work/bin2:$work/bin3

for environment in $bench_environments; do
  bench_load_environment "$environment"
  # Each must run its loop to the end.
  for name in direct tru; do
    words=("${bench_env[@]}")
    [ $name = tru ] && words+=("$path")
    env -i "${words[@]}" "$batrun" run $name.img >batrun.out
    env -i "${words[@]}" /usr/bin/dash $name.sh >dash.out
    printf 'done\r\n' | cmp - batrun.out
    printf 'done\n' | cmp - dash.out
    bench_keep "run_loop/$environment.$name" batrun.out
  done
  bench_paired "Run /usr/bin/true, $environment environment" "$rounds" \
    batrun "$batrun run $work/direct.img" dash "/usr/bin/dash $work/direct.sh"
  bench_env+=("$path")
  bench_paired "Run tru through PATH, $environment environment" "$rounds" \
    batrun "$batrun run $work/tru.img" dash "/usr/bin/dash $work/tru.sh"
done
