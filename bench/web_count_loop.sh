#!/usr/bin/env bash
# The count loop in the playground's two WebAssembly builds (in node, the
# engine of Chromium) against the native batrun, paired round by round.
# Usage: bench/web_count_loop.sh [BATRUN] (build-web/ built first; BENCH_ROUNDS
# rounds, 20 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batrun=$(realpath "${1:-$here/../build/batrun}")
node "$here/web_count_loop.js" "$here/../build-web/web" "$batrun" "${BENCH_ROUNDS:-20}"
