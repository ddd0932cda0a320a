#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the default site need.
# Does nothing when everything is present; runs apt-get update only when it must install.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache make
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev python3 python3-pytest python3-requests
  clang libclang-rt-14-dev
  # browser tests: Debian's chromium driven through playwright-core (tests/browser)
  chromium nodejs
  # load bench of the HTTP server against nginx (bench/http_load.sh)
  wrk nginx-light
  # core
  zlib1g-dev libssl-dev libpugixml-dev libfmt-dev media-types
  # engine and drawing (imagemagick: the encoder tests check the pictures with identify;
  # zbar-tools, dmtx-utils: the barcode tests read the drawn barcodes back with zbarimg and dmtxread;
  # libzint-dev: the barcode symbols)
  libcairo2-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libfribidi-dev libpng-dev libjpeg-dev
  fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei imagemagick zbar-tools dmtx-utils libzint-dev
  # databases
  libsoci-dev libboost-dev libsqlite3-dev sqlite3 libpq-dev postgresql
  # ODBC: driver manager, FreeTDS for SQL Server, the SQLite driver the tests use
  unixodbc-dev tdsodbc libsqliteodbc odbcinst
  # readers the export tests open the written files with, as users would
  qpdf poppler-utils mupdf-tools python3-pikepdf python3-fonttools python3-xlrd python3-odf
  python3-olefile python3-msoffcrypto-tool unrtf libxml2-utils unzip libreoffice-calc-nogui libreoffice-writer-nogui
  # Windows log-on: the GSS-API library the server loads, the NTLM mechanism for it, and a local
  # realm for the tests (scripts/start_kdc.sh) with curl as the Negotiate client
  libgssapi-krb5-2 gss-ntlmssp krb5-kdc krb5-admin-server krb5-user curl
  # the PDF benchmark compares the export with ReportLab writing the same table
  python3-reportlab
  # the control window (reportserver-gui) and its tests under a virtual display (imagemagick's
  # import keeps a picture of the screen)
  qt6-base-dev xvfb
  # printing on the server: the print service's client library, and for the tests the service
  # itself with a printer that writes PDF files (scripts/start_cups.sh)
  libcups2-dev cups printer-driver-cups-pdf
  # the shared report cache (server.cache.target "redis"): the client library, and a server the
  # tests start privately
  libhiredis-dev redis-server
  # several instances behind HAProxy: the loopback test and its benchmark
  haproxy
  # a locale with a decimal comma, to show that files never take the locale's number format
  locales
  # the service tests check the installed unit, account and folders with systemd-analyze,
  # systemd-sysusers and systemd-tmpfiles (systemd itself need not run)
  systemd
  # the metrics page's tests read it with the Prometheus client's own text-format parser
  python3-prometheus-client
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The browser driver's one npm package, pinned by tests/browser/package-lock.json.
install_browser_driver() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/browser"
  if ! command -v npm > /dev/null; then  # Debian's nodejs comes without it
    ${SUDO:-} apt-get install -y -qq --no-install-recommends npm
  fi
  if [ ! -d "$dir/node_modules/playwright-core" ]; then
    echo "bootstrap: installing the browser driver (npm ci in tests/browser)"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# de_DE.UTF-8 writes numbers with a decimal comma: tests run writers under it.
generate_test_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return; fi
  echo "bootstrap: generating the de_DE.UTF-8 locale"
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    ${SUDO:-} sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  else
    echo 'de_DE.UTF-8 UTF-8' | ${SUDO:-} tee -a /etc/locale.gen > /dev/null
  fi
  ${SUDO:-} locale-gen > /dev/null
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  install_browser_driver
  generate_test_locale
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_browser_driver
generate_test_locale
