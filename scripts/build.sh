#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $TESVAR_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TESVAR_CMAKE_ARGS:-} >/dev/null
# -l keeps parallel builds (several work trees on one machine) from swamping it.
cmake --build "$build" -j "$(nproc)" -- -l "$(nproc)"
