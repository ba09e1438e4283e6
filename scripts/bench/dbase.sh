#!/usr/bin/env bash
# Speed of the dBase engine against SQLite doing the same: RECORDS appends into a table with two indexes
# (a field tag and an UPPER(NAME)+VORNAME expression tag), then RECORDS single-key range lookups, in one
# run; prints both times, their ratio and the engine's memory growth while the table grows.
#   scripts/bench/dbase.sh [RECORDS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
work=${2:-$(mktemp -d /tmp/harvelo-dbase-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_dbase_bench)
"$bench" "$records" "$work"
rm -rf "$work"
