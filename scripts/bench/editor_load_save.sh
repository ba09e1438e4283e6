#!/usr/bin/env bash
# Speed of the job editor's load and save of a job file with every key set (goal: load+save under 50 ms).
# Each load checks and reads the file, writes the last-file setting, fills the form in the load order with its
# rules and keeps the untouched form's save in memory; each save checks the form and replaces the file
# atomically.
#   scripts/bench/editor_load_save.sh [ROUNDS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/). Exit status 1 when the goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-50}
work=${2:-$(mktemp -d /tmp/harvelo-editor-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_editor_bench)
status=0
"$bench" "$work" "$rounds" || status=$?
rm -rf "$work"
exit "$status"
