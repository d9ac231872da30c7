#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $TESVAR_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TESVAR_CMAKE_ARGS:-} >/dev/null
# Every core, and no load limit: on a machine busy with other work the load limit held the build
# to about one job at a time.
cmake --build "$build" -j "$(nproc)"
