#!/usr/bin/env bash
# Speed of the table tool's ASCII import: ROWS lines of a phone-book CSV file through the import wizard's model
# (type detection, table creation, filling) into a new dBase table, against sqlite3's .import of the same file
# into a table, in one run; prints both times and their ratio.
#   scripts/bench/ascii_import.sh [ROWS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-100000}
work=${2:-$(mktemp -d /tmp/harvelo-ascii-import-bench.XXXXXX)}
build=${HARVELO_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_ascii_import -j8 >/dev/null
bench=$(find "$build" -type f -name bench_ascii_import -perm -u+x | head -n 1)
"$bench" "$rows" "$work"
rm -rf "$work"
