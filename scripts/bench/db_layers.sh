#!/usr/bin/env bash
# Times the data layers' per-record work (lookup, append or change, post) on 100,000 records against
# set-based SQL, on a private PostgreSQL server and a TurboDB (SQLite) table.
#   scripts/bench/db_layers.sh [records] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program db_layer_bench "${2:-}")
if [ -z "${HARVELO_TEST_PG_PORT:-}" ]; then
  svc=$(mktemp -d /tmp/harvelo-bench-svc.XXXXXX)
  trap 'bash "$root/scripts/dev-services.sh" stop "$svc" >/dev/null; rm -rf "$svc"' EXIT
  bash "$root/scripts/dev-services.sh" start "$svc" >/dev/null
  source "$svc/env.sh"
fi
"$bench" "$records"
