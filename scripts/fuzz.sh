#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET_NAME_PATTERN]
# Not part of the CI run; exits non-zero when a target finds a crash (artifacts in build-fuzz/artifacts/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
pattern=${2:-*}
bash "$root/scripts/install-deps.sh" --tests
command -v clang++ >/dev/null || { apt-get install -y -qq clang >/dev/null; }
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHARVELO_FUZZ=ON -DHARVELO_TESTS=OFF >/dev/null
targets=$(cd "$root/build-fuzz" && cmake --build . --target help | sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p')
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
mkdir -p "$root/build-fuzz/artifacts"
status=0
for t in $targets; do
  case "$t" in $pattern) ;; *) continue ;; esac
  cmake --build "$root/build-fuzz" --target "$t" -j"$(nproc)" >/dev/null
  corpus="$root/build-fuzz/corpus/$t"; mkdir -p "$corpus"
  seeds="$root/tests/fixtures/fuzz/$t"
  echo "== $t for ${seconds}s"
  if ! "$root/build-fuzz/bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="$root/build-fuzz/artifacts/$t-" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) \
        2>"$root/build-fuzz/$t.log"; then
    echo "$t FAILED (see build-fuzz/$t.log)"; status=1
  else
    tail -n 2 "$root/build-fuzz/$t.log"
  fi
done
exit $status
