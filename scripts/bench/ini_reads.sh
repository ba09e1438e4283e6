#!/usr/bin/env bash
# Speed of job-file reads and log lines. Every read of a job-file key goes to the file (so an edited job file
# takes effect at the next read): this measures what that costs per record of a run, per read after the file
# changed, and per log line (which reads [Defaults] log and appends to the log file).
#   scripts/bench/ini_reads.sh [RECORDS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
work=${2:-$(mktemp -d /tmp/harvelo-ini-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_ini_bench)
"$bench" "$work" "$records"
rm -rf "$work"
