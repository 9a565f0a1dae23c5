#!/usr/bin/env bash
# CPU time of a 10-second key wait with the clock on (start-up excluded): the wait sleeps in
# poll until a key or the next minute, so it should stay far below 0.1% of
# one core. Measured with the keys on a pipe that stays open (headless) and
# on a terminal (a pseudo-terminal from script(1)); Ctrl-Break (SIGINT) ends
# each run after the 10 seconds.
# Usage: bench/key_wait.sh [BATRUN]   (default build/batrun)
set -euo pipefail
batrun=$(realpath "${1:-build/batrun}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=10

cat > "$work/wait.bsa" <<'BSA'
    Clock on 75 1 15 1
    Pause "waiting"
    End
BSA
"$batrun" asm "$work/wait.bsa" -o "$work/wait.img"

# CPU seconds of a process so far, from the scheduler's nanosecond count.
cpu_of() {
  awk '{printf "%.6f", $1 / 1e9}' "/proc/$1/schedstat"
}

report() {
  local name=$1 cpu=$2
  awk -v n="$name" -v c="$cpu" -v s="$seconds" \
    'BEGIN { printf "%s: %.6f s CPU in %d s = %.5f%% of one core\n", n, c, s, 100 * c / s }'
}

# Keys on a pipe that stays open for longer than the measurement.
open_keys() {
  rm -f "$work/keys"
  mkfifo "$work/keys"
  sleep $((seconds + 5)) > "$work/keys" &
  sleeper=$!
}

# Headless.
open_keys
BATRUN_CONSOLE=headless "$batrun" run "$work/wait.img" < "$work/keys" > /dev/null &
pid=$!
sleep 0.5
before=$(cpu_of "$pid")
sleep "$seconds"
report "headless, keys on a pipe" "$(awk -v a="$before" -v b="$(cpu_of "$pid")" 'BEGIN { print b - a }')"
kill -INT "$pid"
kill "$sleeper"
wait || true

# The terminal back end on a pseudo-terminal.
open_keys
script -qfec "exec $batrun run $work/wait.img" /dev/null < "$work/keys" > /dev/null &
runner=$!
sleep 0.5
pid=$(ps -o pid= --ppid "$runner" | tr -d ' ')
before=$(cpu_of "$pid")
sleep "$seconds"
report "terminal" "$(awk -v a="$before" -v b="$(cpu_of "$pid")" 'BEGIN { print b - a }')"
kill -INT "$pid"
kill "$sleeper"
wait || true
