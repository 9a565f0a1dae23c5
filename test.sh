#!/usr/bin/env bash
# Builds batrun and runs every test. What the tests need is installed first
# when it is missing (Debian: apt-get, through sudo when not root): the build,
# GoogleTest, the terminal and shell tools, the DOS toolchain (clang-14,
# lld-14, llvm-14) and the DOS runners (DOSBox; QEMU with mtools for the
# FreeDOS disk). A test left out for want of a tool is named at the end.
#
#   ./test.sh [CMAKE_ARGS...]     e.g. ./test.sh -DBATRUN_WERROR=ON
#
# BUILD_DIR names the build directory (default: build); JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev tmux faketime zsh dash bash
          coreutils binutils clang-14 lld-14 llvm-14 dosbox qemu-system-x86 mtools)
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
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
# Configure lists each test it left out and the tool it lacks.
if [ -s "$build/skipped_tests.txt" ]; then
  echo "test.sh: left out for want of a tool:"
  sed 's/^/  /' "$build/skipped_tests.txt"
fi
exit "$status"
