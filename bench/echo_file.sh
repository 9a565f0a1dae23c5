#!/usr/bin/env bash
# Echo to a file, per line: 20,000 Echo lines with standard output
# redirected to a file, against a C program that writes the same bytes with
# one write(2) a line; and 20,000 Echo "...>>FILE" lines, against a C program
# that opens the file for appending, writes the line and closes it, line by
# line. Usage: bench/echo_file.sh [BATRUN]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
batrun=$(bench_batrun "${1:-}")
work=$bench_work
lines=20000
cd "$work"

cc -O2 -o write_lines "$bench_here/write_lines.c"
cat >stdout.bsa <<BSA
    Count "$lines"
      Echo "a line of text"
    EndCount
    End
BSA
sed 's|of text"$|of text>>append.txt"|' stdout.bsa >append.bsa
"$batrun" asm stdout.bsa -o stdout.img
"$batrun" asm append.bsa -o append.img

for environment in $bench_environments; do
  bench_load_environment "$environment"
  # The same bytes from both sides.
  env -i "${bench_env[@]}" "$batrun" run stdout.img >batrun.out
  ./write_lines "$lines" >c.out
  cmp batrun.out c.out
  : >append.txt
  env -i "${bench_env[@]}" "$batrun" run append.img
  cmp append.txt c.out
  : >c-append.txt
  ./write_lines "$lines" c-append.txt
  cmp c-append.txt c.out
  bench_keep "echo_file/$environment.stdout" batrun.out
  bench_keep "echo_file/$environment.append" append.txt

  bench_paired "Echo, standard output a file, $environment environment" 20 \
    batrun "$batrun run $work/stdout.img" write "$work/write_lines $lines"
  : >append.txt
  bench_paired "Echo >>FILE, $environment environment" 20 \
    batrun "$batrun run $work/append.img" open-write-close "$work/write_lines $lines $work/c-append.txt"
done
