#!/usr/bin/env bash
# The demo: from a fresh Debian 12 machine with a display, installs the packages, builds, prepares
# the demo working folder run/demo/ and starts the administration module there; with the one
# argument "client", the estimating client instead.
#
# run/demo/ gets the system settings file (Tesvar.ini) with the application key, scrambled as the
# program stores it, the address of a private MariaDB server with its administrative account
# (scrambled too), and a client identity issued by our web API server for its demo organisation,
# and the update settings: the web API server's update path and our FTP server with its account.
# The servers keep running beside the program and stop with it; the MariaDB server starts from
# an empty data folder each time, so "Локальная база данных" creates and fills the local
# database anew from the demo server. The
# administrator password the module asks for is printed on the terminal. Window positions and
# other module settings (Tesvar_Client_Admin.ini) stay from one run to the next.
#
# "client": the same servers and settings, then the seed program (tesvar_demo_seed, no window)
# prepares the local database as "Локальная база данных" of the administration module fills it,
# registers this computer as an active workplace of the demo organisation for one of its
# estimators, stores for him a construction object with a calculation and a calculated estimate,
# and prints his name and password; then the estimating client starts (its settings,
# Tesvar_Client.ini, stay from one run to the next too).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

case "${1:-}" in
"") mode=admin program="The administration module" ;;
client) mode=client program="The estimating client" ;;
*)
  echo "usage: run-demo.sh [client]" >&2
  exit 2
  ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo.sh: no display: DISPLAY and WAYLAND_DISPLAY are both empty." >&2
  echo "$program is a desktop program; run this from a graphical session." >&2
  exit 1
fi

"$root/scripts/install-deps.sh"
# The printing of the demo password below deciphers the identity file with the openssl tool.
if ! command -v openssl >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends openssl \
    >/dev/null
fi
build=${TESVAR_BUILD_DIR:-$root/build}
# Only what the demo starts is built: the module (or the client and its seed program), the settings
# tool and our web API server (the tests and benchmarks are the test command's business). A first build is long enough that the
# wait is said first; the figure is the compile steps still to do at the CPU time a step took on
# average in a clean build (about 25 s of one core), spread over this machine's cores.
if [ "$mode" = client ]; then
  demo_targets=(tesvar_client tesvar_demo_seed tesvar_ini tesvar-webapi-server)
else
  demo_targets=(tesvar_admin_app tesvar_ini tesvar-webapi-server)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TESVAR_CMAKE_ARGS:-} \
  >/dev/null
steps=$(ninja -C "$build" -n "${demo_targets[@]}" 2>/dev/null | grep -c '^\[' || true)
if [ "$steps" -gt 20 ]; then
  cores=$(nproc)
  echo "run-demo.sh: building the programs: $steps steps, about $(( (steps * 25 + cores * 60 - 1) / (cores * 60) )) minutes on $cores cores."
fi
"$root/scripts/build.sh" "${demo_targets[@]}"

demo="$root/run/demo"
mkdir -p "$demo"

# Leftovers of an earlier run that did not end cleanly.
"$root/scripts/ftp-stop.sh" "$demo" >/dev/null 2>&1 || true
"$root/scripts/webapi-stop.sh" "$demo" >/dev/null 2>&1 || true
"$root/scripts/mariadb-stop.sh" "$demo" >/dev/null 2>&1 || true
stop_servers() {
  "$root/scripts/ftp-stop.sh" "$demo"
  "$root/scripts/webapi-stop.sh" "$demo"
  "$root/scripts/mariadb-stop.sh" "$demo"
}
trap stop_servers EXIT
"$root/scripts/mariadb-start.sh" "$demo"
# shellcheck disable=SC1091
source "$demo/mariadb.env"
"$root/scripts/webapi-start.sh" "$demo"
# shellcheck disable=SC1091
source "$demo/webapi.env"
# The FTP server of the component files (the web API server's copy of them), the second way
# "Загрузка ПО" fetches a file; it writes its address and account (scrambled) into the demo's
# system settings as the update FTP settings.
TESVAR_FTP_SETTINGS="$demo/Tesvar.ini" TESVAR_INI_TOOL="$build/src/app/tesvar_ini" \
  "$root/scripts/ftp-start.sh" "$demo"

# The application key is a setting of the installation: scrambled into the system settings file,
# handed over on standard input so that it never stands on a command line.
printf '%s\n' "$TESVAR_TEST_APP_KEY" |
  "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set-scrambled RC4_Key
# Where the web API server answers, and the CA it made its certificate with (trusted in addition
# to the system's).
printf '%s\n' "$TESVAR_TEST_WEBAPI_URL" | "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set WebAPI_URL
printf '%s\n' "$TESVAR_TEST_WEBAPI_CA" | "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set WebAPI_CA_File
# Component files come from the web API server's update path over HTTPS (the same CA).
printf '%s\n' "${TESVAR_TEST_WEBAPI_URL%%/tesvar_api/*}/TesvarUpdate/" |
  "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set Update_URL
# The local database server and its administrative account, with which the module creates its
# database and its own account (the key of the address ends in two blanks, as the program reads
# it).
printf '%s\n' "$TESVAR_TEST_DB_HOST" | "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set "Loc_Serv_IP  "
printf '%s\n' "$TESVAR_TEST_DB_PORT" | "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set Loc_Serv_Port
printf '%s\n' "$TESVAR_TEST_DB_USER" |
  "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set-scrambled Loc_DB_User
printf '%s\n' "$TESVAR_TEST_DB_PASSWORD" |
  "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set-scrambled Loc_DB_Passw
# The connector version the settings panel shows (kept and logged, not used).
printf '%s\n' "3.1" | "$build/src/app/tesvar_ini" "$demo/Tesvar.ini" set ODBC_Ver

if [ "$mode" = client ]; then
  # The local database, the workplace and the estimator's work; the seed prints the estimator's
  # name and password (the demo server's own account data) and leaves its log in the folder.
  echo
  echo "run-demo.sh: preparing the local database and the estimator's estimate..."
  if ! seeded=$(cd "$demo" && "$build/src/app/tesvar_demo_seed"); then
    echo "run-demo.sh: the client demo could not be prepared (log: $demo/Tesvar_Demo_Seed.log)" >&2
    exit 1
  fi
  echo
  echo "Demo working folder: $demo"
  printf '%s\n' "$seeded"
  echo "In the login window choose the estimator and type the password; in \"Тесвар: Расчеты\""
  echo "choose the construction object with \"...\", then the estimate and \"Открыть смету\"."
  echo

  cd "$demo"
  set +e
  "$build/src/app/tesvar_client"
  status=$?
  set -e
  exit "$status"
fi

# The administrator password is part of the issued identity. Its first line is RC4 under the
# first 16 bytes of the application key, over the Base64 of the identity's JSON text, all in
# Base64; the second is the HMAC-SHA256 of the first under the application key, checked here
# as the module checks it.
key_hex=$(printf '%s' "$TESVAR_TEST_APP_KEY" | base64 -d | od -An -tx1 | tr -d ' \n')
cipher_line=$(sed -n 1p "$TESVAR_TEST_IDENTITY")
code_line=$(sed -n 2p "$TESVAR_TEST_IDENTITY")
code=$(printf '%s' "$cipher_line" |
  openssl dgst -sha256 -mac HMAC -macopt "hexkey:$key_hex" | sed 's/^.*= *//')
if [ "$code" != "$code_line" ]; then
  echo "run-demo.sh: the issued identity does not carry its code" >&2
  exit 1
fi
password=$(printf '%s' "$cipher_line" | base64 -d |
  openssl enc -d -rc4 -K "${key_hex:0:32}" -nosalt -provider legacy -provider default |
  tr -d '\r\n' | base64 -d | sed -n 's/.*"PWD":"\([^"]*\)".*/\1/p')
if [ -z "$password" ]; then
  echo "run-demo.sh: the issued identity could not be read" >&2
  exit 1
fi

echo
echo "Demo working folder: $demo"
echo "Administrator password: $password"
echo

cd "$demo"
set +e
"$build/src/app/tesvar_admin"
status=$?
set -e
exit "$status"
