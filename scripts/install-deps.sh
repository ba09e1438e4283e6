#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Idempotent and non-interactive; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth imagemagick fonts-dejavu-core
  postgresql postgresql-client libpq-dev
  unixodbc unixodbc-dev odbcinst odbc-postgresql libsqliteodbc sqlite3 libsqlite3-dev
  slapd ldap-utils libldap-dev openssl
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev
  pxlib-dev libfreexl-dev libzip-dev libexpat1-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libxlsxwriter-dev libspreadsheet-writeexcel-perl python3-dbfread libdbd-xbase-perl poppler-utils
  procps psmisc
)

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
