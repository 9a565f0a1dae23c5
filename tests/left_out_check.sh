#!/usr/bin/env bash
# A test left out for want of a tool stays a CTest entry that ctest's
# summary names as not run, and its line in skipped_tests.txt, which
# ./test.sh prints last, says what it needs.
#
#   tests/left_out_check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src"
cat > "$scratch/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(left_out NONE)
enable_testing()
include($source_dir/tests/left_out.cmake)
batrun_test_left_out(dos.scripts "needs dosbox")
add_test(NAME runs COMMAND true)
CMAKE
cmake -S "$scratch/src" -B "$scratch/build" >/dev/null
out=$(ctest --test-dir "$scratch/build" 2>&1) || { echo "$out"; exit 1; }
grep -q 'The following tests did not run:' <<<"$out" || { echo "no skipped list: $out"; exit 1; }
grep -q 'dos.scripts (Skipped)' <<<"$out" || { echo "dos.scripts not named: $out"; exit 1; }
[ "$(cat "$scratch/build/skipped_tests.txt")" = "dos.scripts: needs dosbox" ] ||
  { echo "skipped_tests.txt: $(cat "$scratch/build/skipped_tests.txt")"; exit 1; }
echo PASS
