#!/usr/bin/env bash
# The cost of starting a program: a Count loop of 1,000 passes, each a Run of
# /bin/true, against dash running /bin/true 1,000 times and against a plain C
# posix_spawn + waitpid loop. Whole processes, run in alternation. A fourth
# line runs a copy of /bin/true by a name with a "." in it, which Run starts
# without the .COM/.EXE search: the launch alone.
# Usage: bench/run_loop.sh [BATRUN]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batrun=${1:-$here/../build/batrun}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=1000

cc -O2 -o "$work/spawn_loop" "$here/spawn_loop.c"

cp /bin/true "$work/true.bin"
sed "s|/bin/true|$work/true.bin|" >"$work/direct.bsa" <<BSA
    Count "$passes"
        Run "/bin/true"
    EndCount
    End
BSA
"$batrun" asm "$work/direct.bsa" -o "$work/direct.img"

cat >"$work/run_loop.bsa" <<BSA
    Count "$passes"
        Run "/bin/true"
    EndCount
    Run "/bin/false"
    If errorlevel 1 Echo "done"
    End
BSA
"$batrun" asm "$work/run_loop.bsa" -o "$work/run_loop.img"

cat >"$work/run_loop.sh" <<SH
i=0
while [ \$i -lt $passes ]; do
  /bin/true
  i=\$((i + 1))
done
SH

# Each must run its loop to the end.
printf 'done\r\n' | cmp - <(env -i BATRUN_CONSOLE=headless "$batrun" run "$work/run_loop.img")
dash "$work/run_loop.sh"
"$work/spawn_loop" "$passes" /bin/true

# The three alternate round by round, so that a change in the machine's load
# falls on all of them alike; the medians are compared.
cd "$work"
python3 - "$passes" \
  "env -i BATRUN_CONSOLE=headless $batrun run $work/run_loop.img" \
  "env -i dash $work/run_loop.sh" \
  "env -i $work/spawn_loop $passes /bin/true" \
  "env -i BATRUN_CONSOLE=headless $batrun run $work/direct.img" <<'PY'
import statistics, subprocess, sys, time
passes = int(sys.argv[1])
names = ["batrun", "dash", "posix_spawn", "batrun-direct"]
commands = dict(zip(names, sys.argv[2:]))
times = {name: [] for name in names}
rounds = 21
for round in range(rounds + 2):
    order = names[round % 4:] + names[:round % 4]
    for name in order:
        start = time.perf_counter()
        subprocess.run(commands[name].split(), check=True, stdout=subprocess.DEVNULL)
        if round >= 2:  # the first two rounds warm up
            times[name].append(time.perf_counter() - start)
median = {name: statistics.median(values) for name, values in times.items()}
for name in names:
    t = median[name]
    print(f"{name:14} {t * 1e3:7.1f} ms  ({t / passes * 1e6:.0f} us a launch, median of {rounds})")
b, d, s, r = median["batrun"], median["dash"], median["posix_spawn"], median["batrun-direct"]
print(f"batrun / dash = {b / d:.2f}, batrun / posix_spawn = {b / s:.2f}, "
      f"batrun-direct / dash = {r / d:.2f}")
PY
