#!/usr/bin/env bash
# Stops the FTP server started in RUN_DIR and removes its files copy, account and env file.
set -uo pipefail
run=${1:?usage: ftp-stop.sh RUN_DIR}
pidf="$run/ftp.pid"
if [ -f "$pidf" ]; then
  pid=$(cat "$pidf")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -9 "$pid" 2>/dev/null
fi
rm -rf "$run/ftp-files" "$run/ftp.env" "$run/ftp.ready" "$pidf"
exit 0
