#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: packages already present are not fetched again, and apt stays quiet then.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ mold pkg-config clang-format
  qt6-base-dev libqt6sql6-mysql qt6-translations-l10n
  mariadb-server mariadb-client
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev
  libcpp-httplib-dev libbenchmark-dev libmuparser-dev
  python3-pyftpdlib
  # The workbook engine: LibreOffice Calc and its SDK (the UNO headers are generated from it at
  # build time); its tests read workbooks back with openpyxl and PDFs with poppler, and print
  # in the fonts they name.
  libreoffice-calc libreoffice-dev libreoffice-dev-common
  python3-openpyxl poppler-utils fonts-liberation2 fonts-dejavu-core
  # The document viewer shows PDF pages with QtPdf.
  qt6-pdf-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
