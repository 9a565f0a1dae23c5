# Shared by the bench/*.sh scripts (sourced, not run). Every comparison is one
# paired run: both sides alternate in one hyperfine run (or, without
# hyperfine, in one loop of rounds), in the same environment, and the
# medians are compared.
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
# Runs the commands in the environment bench_env, alternating, and prints
# each median and the ratio of each command to the second one (the peer).
# Commands are split at blanks. Their standard output goes to
# $bench_work/sink (hyperfine's own lines too): a file, as a user's
# redirection makes it.
bench_paired() {
  local label=$1 runs=$2
  shift 2
  [ -z "${BENCH_OUTPUT_ONLY:-}" ] || return 0
  local names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  local json=$bench_work/times.json
  if command -v hyperfine >/dev/null; then
    local arguments=()
    for i in "${!names[@]}"; do
      arguments+=(--command-name "${names[$i]}" "${commands[$i]}")
    done
    env -i "${bench_env[@]}" "$(command -v hyperfine)" -N --style none --output=inherit \
      --warmup 2 --runs "$runs" --export-json "$json" "${arguments[@]}" \
      >"$bench_work/sink" 2>"$bench_work/hyperfine.err" ||
      { cat "$bench_work/hyperfine.err" >&2; return 1; }
  else
    python3 - "$json" "$runs" "${names[@]}" -- "${commands[@]}" <<'PY' >"$bench_work/sink"
import json, subprocess, sys, time
out, runs = sys.argv[1], int(sys.argv[2])
split = sys.argv.index("--")
names, commands = sys.argv[3:split], sys.argv[split + 1:]
times = {n: [] for n in names}
for round in range(runs + 2):
    k = round % len(names)
    for name, command in list(zip(names, commands))[k:] + list(zip(names, commands))[:k]:
        start = time.perf_counter()
        subprocess.run(command.split(), check=True)
        if round >= 2:
            times[name].append(time.perf_counter() - start)
json.dump({"results": [{"command": n, "times": times[n]} for n in names]}, open(out, "w"))
PY
  fi
  python3 - "$json" "$label" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: statistics.median(r["times"]) for r in results}
names = [r["command"] for r in results]
peer = names[1]
parts = [f"{n} {median[n] * 1e3:.2f} ms" for n in names]
ratios = [f"{n}/{peer} = {median[n] / median[peer]:.2f}" for n in names if n != peer]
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
