#!/usr/bin/env bash
# Starts an FTP server on loopback for the tests and the demo: Debian's python3-pyftpdlib run by
# /usr/bin/python3, serving the component files of our web API server, the same files its
# update path serves over HTTPS. It serves the run's copy of them (RUN_DIR/webapi-data/files,
# made by webapi-start.sh) when there is one, so a test that adds a file there finds it over
# both transports; otherwise a copy of tools/webapi-server/data/files in RUN_DIR. The repository
# is never served.
#
# Usage: scripts/ftp-start.sh RUN_DIR
# The update account: user $TESVAR_FTP_USER (default tesvar_update), with a password made at
# start-up, so that no password is written down anywhere but in the run's files. Writes
# RUN_DIR/ftp.env (shell exports of TESVAR_TEST_FTP_HOST, _PORT, _USER, _PASSWORD and _ROOT).
# With $TESVAR_FTP_SETTINGS naming a settings file (the demo's Tesvar.ini), the server and the
# account are also written there as the update FTP settings, the account scrambled as the
# program stores it (through tesvar_ini of the build folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run=${1:?usage: ftp-start.sh RUN_DIR}
mkdir -p "$run"
run=$(cd "$run" && pwd)
python=/usr/bin/python3
if ! "$python" -c 'import pyftpdlib' 2>/dev/null; then
  echo "ftp-start: python3-pyftpdlib is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

umask 077
rm -f "$run/ftp.ready" "$run/ftp.env"
if [ -d "$run/webapi-data/files" ]; then
  files="$run/webapi-data/files"
else
  files="$run/ftp-files"
  rm -rf "$files"
  cp -r "$root/tools/webapi-server/data/files" "$files"
fi

user=${TESVAR_FTP_USER:-tesvar_update}
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

# The server binds a free port itself and reports it in the ready file once it listens. The
# password reaches it through the environment, never the command line.
TESVAR_FTP_PASSWORD="$password" "$python" - "$files" "$user" "$run/ftp.ready" \
  >"$run/ftp.log" 2>&1 <<'PY' &
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

files, user, ready = sys.argv[1:4]
authorizer = DummyAuthorizer()
# Every right: later work stores and rearranges files over the same transport.
authorizer.add_user(user, os.environ.pop("TESVAR_FTP_PASSWORD"), files, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
handler.banner = "Tesvar test FTP server"
server = FTPServer(("127.0.0.1", 0), handler)
port = server.socket.getsockname()[1]
with open(ready + ".tmp", "w") as f:
    f.write("PORT=%d\n" % port)
os.rename(ready + ".tmp", ready)
server.serve_forever()
PY
pid=$!
echo "$pid" >"$run/ftp.pid"

for _ in $(seq 1 80); do
  [ -f "$run/ftp.ready" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if [ ! -f "$run/ftp.ready" ]; then
  echo "The FTP server did not start; its log:" >&2
  cat "$run/ftp.log" >&2 || true
  kill "$pid" 2>/dev/null || true
  exit 1
fi
port=$(sed -n 's/^PORT=//p' "$run/ftp.ready")

cat >"$run/ftp.env" <<ENV
export TESVAR_TEST_FTP_HOST=127.0.0.1
export TESVAR_TEST_FTP_PORT=$port
export TESVAR_TEST_FTP_USER=$user
export TESVAR_TEST_FTP_PASSWORD=$password
export TESVAR_TEST_FTP_ROOT=$files
ENV

if [ -n "${TESVAR_FTP_SETTINGS:-}" ]; then
  ini=${TESVAR_INI_TOOL:-${TESVAR_BUILD_DIR:-$root/build}/src/app/tesvar_ini}
  printf '%s\n' 127.0.0.1 | "$ini" "$TESVAR_FTP_SETTINGS" set Update_FTP_Host
  printf '%s\n' "$port" | "$ini" "$TESVAR_FTP_SETTINGS" set Update_FTP_Port
  printf '%s\n' "$user" | "$ini" "$TESVAR_FTP_SETTINGS" set-scrambled Update_FTP_User
  printf '%s\n' "$password" | "$ini" "$TESVAR_FTP_SETTINGS" set-scrambled Update_FTP_Passw
fi
echo "FTP server listening on ftp://127.0.0.1:$port/ (serving $files)"
