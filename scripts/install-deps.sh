#!/usr/bin/env bash
# Installs the Debian packages the programs build and run with; with --tests also those the tests, the
# benchmarks and the fuzz targets need.
# Idempotent and non-interactive; needs root (or sudo).
set -euo pipefail

# What building the programs and running them needs.
packages=(
  build-essential cmake pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fonts-dejavu-core
  libpq-dev unixodbc-dev libldap-dev sqlite3 libsqlite3-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev
  pxlib-dev libfreexl-dev libzip-dev libexpat1-dev nlohmann-json3-dev
)
# What the tests and benchmarks add: test frameworks, the private servers, ODBC drivers, independent readers
# and writers of the file formats, and strace (it kills the program at a chosen system call).
if [ "${1:-}" = "--tests" ]; then
  packages+=(
    libgtest-dev libgmock-dev xvfb xauth imagemagick
    postgresql postgresql-client unixodbc odbcinst odbc-postgresql libsqliteodbc
    slapd ldap-utils openssl
    libxlsxwriter-dev libspreadsheet-writeexcel-perl python3-dbfread libdbd-xbase-perl poppler-utils
    procps psmisc strace
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# slapd's post-install must not ask for an admin password
echo "slapd slapd/no_configuration boolean true" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
