#!/usr/bin/env bash
# Runs the whole test suite on a Debian 12 machine: installs what is missing, builds, starts private test
# services (PostgreSQL, slapd, ODBC drivers), runs ctest and stops every service it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --tests
bash scripts/build.sh --tests

source scripts/lib/services.sh
svc=$(mktemp -d /tmp/harvelo-services.XXXXXX)
trap 'services_stop "$svc"; rm -rf "$svc"' EXIT INT TERM
services_start "$svc"

export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
