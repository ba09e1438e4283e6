#!/usr/bin/env bash
# Reading a large .xlsx worksheet row by row: time and peak memory (the sheet is streamed, so memory must
# not grow with the number of rows).
#   scripts/bench/xlsx_stream.sh [ROWS] [BUILD_DIR]     defaults: 200000 rows, build-bench/
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-200000}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program bench_xlsx_stream "${2:-}" RelWithDebInfo)
for n in $((rows / 10)) "$rows"; do
  "$bench" "$n"
done
