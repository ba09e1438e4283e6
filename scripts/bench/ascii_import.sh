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
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program bench_ascii_import)
"$bench" "$rows" "$work"
rm -rf "$work"
