# Shared by the bench/*.sh scripts (sourced, not run). Every comparison is one
# paired run: the sides run in turn, round by round, in the same environment,
# and the medians are compared (bench/README.md).
#
# Environments: "empty" (nothing but what the script needs), "desktop" (the
# fixed bench/desktop.env: 58 variables, 3.4 KB, a 1.5 KB LS_COLORS among
# them, as a desktop user's shell has) and "thousand" (1,000 variables, about
# 30 KB). BENCH_ENVIRONMENTS="empty desktop" picks some of them.
#
# With BENCH_OUT=DIR every script keeps the output bytes of each side's runs
# under DIR, so that two builds can be compared with diff -r; with
# BENCH_OUTPUT_ONLY=1 as well, nothing is timed.

bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench_environments=${BENCH_ENVIRONMENTS:-empty desktop thousand}
bench_work=$(mktemp -d)
trap 'rm -rf "$bench_work"' EXIT
# Rounds run before the counted ones in bench_paired.
bench_warmup=${BENCH_WARMUP:-2}

# The batrun to measure, as an absolute path.
bench_batrun() {
  realpath "${1:-$bench_here/../build/batrun}"
}

# Writes the NAME=value lines of an environment to standard output.
bench_environment_lines() {
  case $1 in
    empty) ;;
    ten) head -n 10 "$bench_here/desktop.env" ;;
    desktop) cat "$bench_here/desktop.env" ;;
    thousand)
      for i in $(seq -w 1 1000); do
        printf 'VAR%s=/opt/pkg%s/share/lib\n' "$i" "$i"
      done
      ;;
    *) echo "unknown environment $1" >&2; return 1 ;;
  esac
}

# Fills the array bench_env with the words `env -i` takes for an environment,
# plus the extra NAME=value words given after it.
bench_load_environment() {
  local name=$1
  shift
  mapfile -t bench_env < <(bench_environment_lines "$name")
  bench_env+=("$@")
}

# bench_keep NAME FILE: keeps a copy of an output under $BENCH_OUT.
bench_keep() {
  [ -n "${BENCH_OUT:-}" ] || return 0
  mkdir -p "$BENCH_OUT/$(dirname "$1")"
  cp "$2" "$BENCH_OUT/$1"
}

# bench_paired LABEL RUNS NAME1 COMMAND1 NAME2 COMMAND2 [NAME COMMAND]...
# Runs the commands RUNS rounds in the environment bench_env, after
# $bench_warmup rounds not counted, each round every command once in turn
# (bench/rounds.c), and prints each median with its quartiles and the ratio
# of each command to the second one (the peer), with the quartiles of the
# rounds' own ratios as its spread. Commands are split at blanks (quoted
# as the shell quotes, e.g. by printf %q). Their standard output goes to
# $bench_work/sink: a file, as a user's redirection makes it.
bench_paired() {
  local label=$1 runs=$2
  shift 2
  [ -z "${BENCH_OUTPUT_ONLY:-}" ] || return 0
  [ -x "$bench_work/rounds" ] || cc -O2 -o "$bench_work/rounds" "$bench_here/rounds.c"
  local json=$bench_work/times.json
  env -i "${bench_env[@]}" "$bench_work/rounds" "$runs" "$bench_warmup" "$bench_work/sink" \
    "$json" "$@"
  python3 - "$json" "$label" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
times = {r["command"]: r["times"] for r in results}
names = [r["command"] for r in results]
peer = names[1]

def spread(values):
    low, _, high = statistics.quantiles(values, n=4, method="inclusive")
    return f"{low:.3f}-{high:.3f}"

def ms(values):
    return [t * 1e3 for t in values]

parts = [f"{n} {statistics.median(ms(times[n])):.3f} ms (quartiles {spread(ms(times[n]))})"
         for n in names]
ratios = []
for n in names:
    if n == peer:
        continue
    ratio = statistics.median(times[n]) / statistics.median(times[peer])
    rounds = [a / b for a, b in zip(times[n], times[peer])]
    ratios.append(f"{n}/{peer} = {ratio:.3f} (rounds' ratios, quartiles {spread(rounds)})")
print(f"{sys.argv[2]}: " + ", ".join(parts) + "; " + ", ".join(ratios))
PY
  cp "$json" "$bench_work/last.json"
}

# The median of one command of the last bench_paired run, in seconds.
bench_median() {
  [ -z "${BENCH_OUTPUT_ONLY:-}" ] || { echo 1; return; }
  python3 - "$bench_work/last.json" "$1" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"] == sys.argv[2]:
        print(statistics.median(r["times"]))
PY
}
