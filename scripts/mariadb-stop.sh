#!/usr/bin/env bash
# Stops the private MariaDB server started in RUN_DIR and removes its data folder.
set -uo pipefail
run=${1:?usage: mariadb-stop.sh RUN_DIR}
pidf="$run/mariadb.pid"
if [ -f "$pidf" ]; then
  pid=$(cat "$pidf")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 80); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -9 "$pid" 2>/dev/null
fi
rm -rf "$run/mariadb-data" "$run/mariadb.env" "$run/mariadb.sock" "$pidf"
exit 0
