#!/usr/bin/env bash
# Start-up as whole processes: a packed program that prints one line, against
# a static C program that prints one line, in each environment.
# Usage: bench/startup.sh [BATRUN]; BENCH_STARTS (2000) starts of each a run.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
cd "$work"

printf '    Echo "hi"\n    End\n' >hi.bsa
"$batrun" pack hi.bsa -o packed
printf '#include <stdio.h>\nint main(void) { puts("hi\\r"); return 0; }\n' >hello.c
cc -O2 -static hello.c -o static-c
bench_warmup=${BENCH_WARMUP:-5}

for environment in $bench_environments; do
  bench_load_environment "$environment"
  env -i "${bench_env[@]}" ./packed >packed.out
  ./static-c >c.out
  cmp packed.out c.out
  bench_keep "startup/$environment" packed.out
  bench_paired "start-up, $environment environment" "${BENCH_STARTS:-2000}" \
    packed "$work/packed" static-c "$work/static-c"
done
