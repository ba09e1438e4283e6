#!/usr/bin/env bash
# A scheduled harvelo runs for months: its resident memory must stay flat from run to run. Drives the probe
# through 200 daily starts and fails when VmRSS grew by more than LIMIT_KB between run 20 and run 200.
#   scheduled_memory_test.sh <probe> [limit_kb]
set -euo pipefail
probe=${1:?path of harvelo_scheduled_memory_probe}
limit_kb=${2:-4096}
runs=200

output=$("$probe" "$runs" 50)
echo "$output"
after20=$(sed -n 's/^rss_after_run_20_kb=//p' <<<"$output")
afterLast=$(sed -n "s/^rss_after_run_${runs}_kb=//p" <<<"$output")
if [[ -z $after20 || -z $afterLast || $after20 -le 0 ]]; then
  echo "FAIL: the probe did not report its resident memory" >&2
  exit 1
fi
growth=$((afterLast - after20))
echo "VmRSS after run 20: ${after20} kB, after run ${runs}: ${afterLast} kB, growth ${growth} kB (limit ${limit_kb} kB)"
if ((growth > limit_kb)); then
  echo "FAIL: resident memory grew by ${growth} kB over $((runs - 20)) scheduled runs" >&2
  exit 1
fi
