#!/usr/bin/env bash
# Stops the web API server started in RUN_DIR and removes its data copy, keys and env file.
set -uo pipefail
run=${1:?usage: webapi-stop.sh RUN_DIR}
pidf="$run/webapi.pid"
if [ -f "$pidf" ]; then
  pid=$(cat "$pidf")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -9 "$pid" 2>/dev/null
fi
rm -rf "$run/webapi-data" "$run/webapi.env" "$run/webapi.ready" "$run/webapi-ca.pem" \
  "$run/Tesvar_Identity.key" "$pidf"
exit 0
