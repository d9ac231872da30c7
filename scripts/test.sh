#!/usr/bin/env bash
# The whole test run from a fresh Debian 12 machine: installs the packages, builds, runs the tests
# that need no server, starts the private servers the others need, runs every other test and
# stops the servers again.
# Extra arguments go to ctest (for example: scripts/test.sh -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

cd "$build"
# The tests that need no server run first, before any server starts, so that a test labelled
# `unit` that needs one fails here instead of passing by luck.
# Whatever the caller's shell has sourced of the servers' addresses is left out of it.
unit_status=0
(
  while read -r v; do unset "$v"; done < <(compgen -e | grep '^TESVAR_TEST_' || true)
  ctest --output-on-failure -j "$(nproc)" -L unit "$@"
) || unit_status=$?

run=$(mktemp -d /tmp/tesvar-test.XXXXXX)
cleanup() {
  "$root/scripts/ftp-stop.sh" "$run"
  "$root/scripts/webapi-stop.sh" "$run"
  "$root/scripts/mariadb-stop.sh" "$run"
  rm -rf "$run"
}
trap cleanup EXIT

"$root/scripts/mariadb-start.sh" "$run"
# shellcheck disable=SC1091
source "$run/mariadb.env"
TESVAR_BUILD_DIR="$build" "$root/scripts/webapi-start.sh" "$run"
# shellcheck disable=SC1091
source "$run/webapi.env"
# After the web API server: the FTP server serves the same run's copy of the component files.
"$root/scripts/ftp-start.sh" "$run"
# shellcheck disable=SC1091
source "$run/ftp.env"

ctest --output-on-failure -j "$(nproc)" -LE unit "$@"
if [ "$unit_status" -ne 0 ]; then
  echo "test.sh: tests that need no server failed (see the first ctest run above)" >&2
  exit "$unit_status"
fi
