#!/usr/bin/env bash
# Speed of the job editor's pickers on stores of 10,000 folders, windows included (offscreen): the Outlook
# logon and first level, the opening of a folder of 10,000 folders, the Tobit first level of 10,000
# archives (goal: each first level under 200 ms).
#   scripts/bench/picker_open.sh [ROUNDS] [WORK_DIR]
# The build goes to $HARVELO_BENCH_BUILD (default build-bench/). Exit status 1 when the goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
work=${2:-$(mktemp -d /tmp/harvelo-picker-bench.XXXXXX)}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_picker_bench)
status=0
QT_QPA_PLATFORM=offscreen "$bench" "$work" "$rounds" || status=$?
rm -rf "$work"
exit "$status"
