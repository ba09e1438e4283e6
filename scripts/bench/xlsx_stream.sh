#!/usr/bin/env bash
# Reading a large .xlsx worksheet row by row: time and peak memory (the sheet is streamed, so memory must
# not grow with the number of rows).
#   scripts/bench/xlsx_stream.sh [ROWS] [BUILD_DIR]     defaults: 200000 rows, build/
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-200000}
build=${2:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_xlsx_stream -j"$(nproc)" >/dev/null
for n in $((rows / 10)) "$rows"; do
  "$build/tests/bench_xlsx_stream" "$n"
done
