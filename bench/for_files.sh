#!/usr/bin/env bash
# ForFiles over 100,000 files against dash's `for f in dir/*`, both with an
# empty body and both writing the last path with a CR LF, in each
# environment. Usage: bench/for_files.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
files=100000
cd "$work"

mkdir many
(cd many && seq -f 'file%06g.txt' 1 $files | xargs touch)
cat >for_files.bsa <<BSA
    ForFiles F "$work/many/*.*"
    EndFor
    Echo "%%F"
    End
BSA
"$batrun" asm for_files.bsa -o for_files.img
cat >for_files.sh <<SH
for f in $work/many/*; do :; done
printf '%s\r\n' "\$f"
SH

for environment in $bench_environments; do
  bench_load_environment "$environment"
  env -i "${bench_env[@]}" "$batrun" run for_files.img >batrun.out
  env -i "${bench_env[@]}" /usr/bin/dash for_files.sh >dash.out
  printf '%s\r\n' "$work/many/file100000.txt" | cmp - batrun.out
  cmp batrun.out dash.out
  sed "s|$work|WORK|" batrun.out >kept.out
  bench_keep "for_files/$environment" kept.out
  bench_paired "ForFiles over $files files, $environment environment" 10 \
    batrun "$batrun run $work/for_files.img" dash "/usr/bin/dash $work/for_files.sh"
done
