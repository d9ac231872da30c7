#!/usr/bin/env bash
# The whole test run from a fresh Debian 12 machine: installs the packages, builds, starts the
# private servers the tests need, runs every test (all labels) and stops the servers again.
# Extra arguments go to ctest (for example: scripts/test.sh -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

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

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
