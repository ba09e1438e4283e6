#!/usr/bin/env bash
# Configures and builds the project into build/ (programs in build/bin/).
#   scripts/build.sh           the four programs and the tools they come with, nothing else
#   scripts/build.sh --tests   also every test (what scripts/test.sh runs); benchmark programs are built by
#                              the benchmark that needs them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ "${1:-}" = "--tests" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DHARVELO_TESTS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)"
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$build" -j"$(nproc)" \
    --target harvelo HarveloConfig harvelo_password_encrypter tablekeeper make_dbase_phonebook
fi
