#!/usr/bin/env bash
# Starts a private MariaDB server in a fresh temporary data folder: its own port and socket,
# lower_case_table_names=1 as on the servers the system was made for, and an administrative
# account reachable over TCP from 127.0.0.1 with a password made here.
#
# Usage: scripts/mariadb-start.sh RUN_DIR
# Writes RUN_DIR/mariadb.env (shell exports of TESVAR_TEST_DB_*) for the tests and the demo.
set -euo pipefail
run=${1:?usage: mariadb-start.sh RUN_DIR}
mkdir -p "$run"
run=$(cd "$run" && pwd)
data="$run/mariadb-data"
sock="$run/mariadb.sock"
pidf="$run/mariadb.pid"
rm -rf "$data"
mkdir -p "$data"

free_port() {
  local p
  for p in $(seq "${TESVAR_DB_PORT:-33306}" 33400); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}
port=$(free_port)

as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(--user=root); fi

mariadb-install-db --no-defaults "${as_user[@]}" --datadir="$data" \
  --auth-root-authentication-method=socket --skip-test-db \
  --lower-case-table-names=1 >"$run/mariadb-install.log" 2>&1 || {
  cat "$run/mariadb-install.log" >&2; exit 1; }

mariadbd --no-defaults "${as_user[@]}" --datadir="$data" --socket="$sock" --port="$port" \
  --bind-address=127.0.0.1 --pid-file="$pidf" --lower-case-table-names=1 \
  --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
  --log-error="$run/mariadb.err" --innodb-buffer-pool-size=128M \
  --innodb-flush-log-at-trx-commit=2 >/dev/null 2>&1 &

for _ in $(seq 1 120); do
  if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then break; fi
  sleep 0.25
done
if ! mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
  echo "MariaDB did not start; its log:" >&2
  cat "$run/mariadb.err" >&2 || true
  exit 1
fi

password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
mariadb --no-defaults --socket="$sock" -uroot <<SQL
CREATE USER 'tesvar_admin'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'tesvar_admin'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL

umask 077
cat >"$run/mariadb.env" <<ENV
export TESVAR_TEST_DB_HOST=127.0.0.1
export TESVAR_TEST_DB_PORT=$port
export TESVAR_TEST_DB_USER=tesvar_admin
export TESVAR_TEST_DB_PASSWORD=$password
export TESVAR_TEST_DB_SOCKET=$sock
ENV
echo "MariaDB listening on 127.0.0.1:$port"
