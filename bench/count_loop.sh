#!/usr/bin/env bash
# A Count loop of 65,535 passes, each pass a Set of a variable to a text that
# holds the counter and an If compare, against dash running the same loop.
# Whole processes, one paired hyperfine run. Usage: bench/count_loop.sh [BATRUN]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batrun=${1:-$here/../build/batrun}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image, byte by byte:
#    1  Set "%%N=65535"
#   12  Count "%%N"            counter, limit, exit address 53
#   23    Set "%%X=v%%N"
#   33    If "%%X" == "abc" Echo "never"
#   50  Jump 12
#   53  Echo "%%X"             the last pass's text: the loop ran to its end
#   58  End
printf '\000'                                      >"$work/count_loop.img"
printf '\016\011%%%%N=65535'                       >>"$work/count_loop.img"
printf '\031\003%%%%N\000\000\000\000\065\000'     >>"$work/count_loop.img"
printf '\016\010%%%%X=v%%%%N'                      >>"$work/count_loop.img"
printf '\013\003%%%%X\003abc\007\010\005never'     >>"$work/count_loop.img"
printf '\032\014\000\010\003%%%%X\000'             >>"$work/count_loop.img"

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
hyperfine -N --warmup 3 --runs 20 --export-json "$work/result.json" \
  --command-name batrun "env -i BATRUN_CONSOLE=headless $batrun run $work/count_loop.img" \
  --command-name dash "dash $work/count_loop.sh"
python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
b, d = results["batrun"], results["dash"]
print(f"batrun {b * 1e3:.1f} ms ({b / 65535 * 1e9:.0f} ns a pass), "
      f"dash {d * 1e3:.1f} ms ({d / 65535 * 1e9:.0f} ns a pass): batrun is {d / b:.1f}x faster")
PY
