#!/usr/bin/env bash
# Configures and builds into build/ (or $TESVAR_BUILD_DIR): the targets named as arguments, or
# the whole tree (programs, servers and tests; benchmarks only with -DTESVAR_BUILD_BENCH=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TESVAR_CMAKE_ARGS:-} >/dev/null
# Every core, and no load limit: on a machine busy with other work the load limit held the build
# to about one job at a time.
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
