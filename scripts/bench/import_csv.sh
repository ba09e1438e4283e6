#!/usr/bin/env bash
# Speed of the CSV import: ROWS lines imported into the dBase staging table with two indexes (a field tag and
# an UPPER(NAME)+LEFT(VORNAME,10) expression tag, dropped during the import and built again afterwards),
# against sqlite3's .import of the same file into a table with the same two indexes, in one run; prints both
# times and their ratio.
#   scripts/bench/import_csv.sh [ROWS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-100000}
work=${2:-$(mktemp -d /tmp/harvelo-import-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program bench_import_csv)
"$bench" "$rows" "$work"
rm -rf "$work"
