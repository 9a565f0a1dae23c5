#!/usr/bin/env bash
# Start-up as whole processes: a packed program that prints one line, against
# a static C program that prints one line and against dash -c 'echo hi'.
# Usage: bench/startup.sh [BATRUN]   (default: build/batrun)
# The target is a packed program within 1.3x of the static C program.
set -euo pipefail
batrun=$(realpath "${1:-build/batrun}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '\x00\x08\x02hi\x00' >hi.img
"$batrun" pack hi.img -o packed
printf '#include <stdio.h>\nint main(void) { puts("hi"); return 0; }\n' >hello.c
cc -O2 -static hello.c -o static-c

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 100 --runs 2000 --export-json times.json \
    ./packed ./static-c "dash -c 'echo hi'" >/dev/null 2>hyperfine.err ||
    { cat hyperfine.err >&2; exit 1; }
  python3 - times.json <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
base = r["./static-c"]["mean"]
for name, x in r.items():
    print(f"{name:22} {x['mean']*1e3:7.3f} ms ± {x['stddev']*1e3:.3f}   {x['mean']/base:5.2f}x static C")
PY
else
  for cmd in ./packed ./static-c "dash -c 'echo hi'"; do
    start=$(date +%s%N)
    for _ in $(seq 2000); do eval "$cmd" >/dev/null; done
    end=$(date +%s%N)
    echo "$cmd: $(( (end - start) / 2000 / 1000 )) us per run (shell loop included)"
  done
fi
