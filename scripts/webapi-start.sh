#!/usr/bin/env bash
# Starts our web API server (tools/webapi-server) on loopback for the tests and the demo: a copy
# of its data folder in RUN_DIR (so that what the server changes never touches the repository),
# a certificate made at start-up with its CA file written into RUN_DIR, and a client identity
# issued for an organisation of the data folder so that the client's keys match the server's.
#
# Usage: scripts/webapi-start.sh RUN_DIR
# Writes RUN_DIR/webapi.env (shell exports of TESVAR_TEST_WEBAPI_* , TESVAR_TEST_IDENTITY and
# TESVAR_TEST_APP_KEY). The identity file is the server's sealed form (mode 0600): the
# enciphered identity on one line, its HMAC-SHA256 under the application key on the next. The server binary comes from the build folder ($TESVAR_BUILD_DIR or
# build/), or from $TESVAR_WEBAPI_SERVER. $TESVAR_WEBAPI_CLIENT picks the organisation whose
# identity is issued (default 27, the demo design bureau). Further arguments go to the server
# (for the replication benchmark: --generate measure=100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run=${1:?usage: webapi-start.sh RUN_DIR [SERVER_OPTIONS...]}
shift
mkdir -p "$run"
run=$(cd "$run" && pwd)
build=${TESVAR_BUILD_DIR:-$root/build}
server=${TESVAR_WEBAPI_SERVER:-$build/tools/webapi-server/tesvar-webapi-server}
client=${TESVAR_WEBAPI_CLIENT:-27}
if [ ! -x "$server" ]; then
  echo "webapi-start: no server binary at $server (build first: scripts/build.sh)" >&2
  exit 1
fi

umask 077
data="$run/webapi-data"
rm -rf "$data" "$run/webapi.ready" "$run/webapi.env"
cp -r "$root/tools/webapi-server/data" "$data"
# The document templates are packed by the build from their XML parts (tools/webapi-server/templates).
packed="$build/tools/webapi-server/files"
if [ ! -d "$packed/Templates" ]; then
  echo "webapi-start: no packed templates in $packed (build first: scripts/build.sh)" >&2
  exit 1
fi
cp -r "$packed/." "$data/files/"

identity="$run/Tesvar_Identity.key"
"$server" --data "$data" --issue-identity "$identity" --client "$client"
app_key=$("$server" --data "$data" --print-app-key)

# The server binds free ports itself and reports them in the ready file once it listens, so
# there is no window in which another process could take a port picked here.
"$server" --data "$data" --ca-out "$run/webapi-ca.pem" --ready-file "$run/webapi.ready" \
  "$@" >"$run/webapi.log" 2>&1 &
pid=$!
echo "$pid" >"$run/webapi.pid"

for _ in $(seq 1 120); do
  [ -f "$run/webapi.ready" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if [ ! -f "$run/webapi.ready" ]; then
  echo "The web API server did not start; its log:" >&2
  cat "$run/webapi.log" >&2 || true
  kill "$pid" 2>/dev/null || true
  exit 1
fi
port=$(sed -n 's/^PORT=//p' "$run/webapi.ready")
control_port=$(sed -n 's/^CONTROL_PORT=//p' "$run/webapi.ready")
chmod 0644 "$run/webapi-ca.pem"

cat >"$run/webapi.env" <<ENV
export TESVAR_TEST_WEBAPI_URL=https://127.0.0.1:$port/tesvar_api/v1/
export TESVAR_TEST_WEBAPI_CA=$run/webapi-ca.pem
export TESVAR_TEST_WEBAPI_CONTROL=http://127.0.0.1:$control_port/
export TESVAR_TEST_IDENTITY=$identity
export TESVAR_TEST_APP_KEY=$app_key
export TESVAR_TEST_WEBAPI_LOG=$run/webapi.log
export TESVAR_TEST_WEBAPI_SERVER=$server
export TESVAR_TEST_WEBAPI_DATA=$data
ENV
echo "Web API server listening on https://127.0.0.1:$port/tesvar_api/v1/ (control port $control_port)"
