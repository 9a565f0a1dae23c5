#!/usr/bin/env bash
# A Count loop of 65,535 passes, each pass a Set of a variable to a text that
# holds the counter and an If compare, against dash running the same loop.
# Whole processes, one paired hyperfine run. Usage: bench/count_loop.sh [BATRUN]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batrun=${1:-$here/../build/batrun}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$batrun" asm "$here/count_loop.bsa" -o "$work/count_loop.img"

cat >"$work/count_loop.sh" <<'SH'
i=0
while [ $i -lt 65535 ]; do
  i=$((i + 1))
  x="v$i"
  if [ "$x" = abc ]; then echo never; fi
done
echo "$x"
SH

# Both must run the loop to its end.
printf 'v65535\r\n' | cmp - <(env -i BATRUN_CONSOLE=headless "$batrun" run "$work/count_loop.img")
printf 'v65535\n' | cmp - <(dash "$work/count_loop.sh")

cd "$work"
hyperfine -N --warmup 3 --runs 30 --export-json "$work/result.json" \
  --command-name batrun "env -i BATRUN_CONSOLE=headless $batrun run $work/count_loop.img" \
  --command-name dash "env -i dash $work/count_loop.sh"
python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
b, d = results["batrun"], results["dash"]
print(f"batrun {b * 1e3:.1f} ms ({b / 65535 * 1e9:.0f} ns a pass), "
      f"dash {d * 1e3:.1f} ms ({d / 65535 * 1e9:.0f} ns a pass): batrun is {d / b:.1f}x faster")
PY
