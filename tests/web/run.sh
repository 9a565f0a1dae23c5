#!/usr/bin/env bash
# Builds the playground with emscripten and drives it in headless Chromium:
#
#   tests/web/run.sh [BATRUN]
#
# BATRUN is the native batrun that packs the program the Open test opens
# (default build/batrun). JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
batrun=${1:-build/batrun}
# Debian's emscripten finds its node modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DBATRUN_WEB=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "${JOBS:-4}"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/playground_test.js build-web/web "$batrun"
