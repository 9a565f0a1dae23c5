#!/usr/bin/env bash
# Builds batrun and runs every test. What the tests need is installed first
# when it is missing (Debian: apt-get, through sudo when not root).
#
#   ./test.sh [CMAKE_ARGS...]     e.g. ./test.sh -DBATRUN_WERROR=ON
#
# BUILD_DIR names the build directory (default: build); JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev tmux faketime zsh dash bash
          coreutils binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if ! command -v apt-get >/dev/null; then
    echo "test.sh: missing ${missing[*]}, and there is no apt-get to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -y || true
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
