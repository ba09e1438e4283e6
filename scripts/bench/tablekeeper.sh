#!/usr/bin/env bash
# Speed of the table tool's main window on a large table: the time from choosing a file of RECORDS records
# to its first rows painted, and the rows read when the grid is scrolled to its end or jumps to its middle,
# in physical and in index order. The table is made once in WORK_DIR (kept when WORK_DIR is given). With
# "cold" the table's files are dropped from the page cache before each open.
#   scripts/bench/tablekeeper.sh [RECORDS] [WORK_DIR] [cold]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-1000000}
keep=${2:+yes}
cold=${3:-}
work=${2:-$(mktemp -d /tmp/harvelo-tablekeeper-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_tablekeeper_bench)
"$bench" "$records" "$work" $cold
[ -n "$keep" ] || rm -rf "$work"
