#!/usr/bin/env bash
# What reading a dBase source as it stands when its read ends costs a run from a table of 100,000 contacts into
# PostgreSQL with the delete option on (the standard phone-book table, created by harvelo itself): harvelo's
# run of the same data again (every record found and written again, nothing deleted; its time without the
# fixed waits of an unattended run), against the two parts of it that do it, timed by
# harvelo_source_walk_bench on the same table:
#   - one reading of the record count anew from the source's header (a run reads it before its record loop,
#     and its second walk before it starts and at each end: three times when nobody appends);
#   - the second walk of the source's keys in physical order before the delete phase, with every key met by
#     the loop (as in a run during which nothing changed: the walk reads each key and sends nothing).
# Each is timed BENCH_ROUNDS times in turn (default 5) and the medians are compared; the script ends with
# status 1 when the walk and three readings take more than 10 % of the run.
#   scripts/bench/dbase_source_walk.sh [records] [build folder]
# The build folder (default $HARVELO_BENCH_BUILD, else build-bench/) gets harvelo and the benchmark program,
# built as BENCH_BUILD_TYPE (default Release).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
build=${2:-${HARVELO_BENCH_BUILD:-$root/build-bench}}
source "$root/scripts/lib/bench_program.sh"
walker=$(bench_program harvelo_source_walk_bench "$build" "${BENCH_BUILD_TYPE:-Release}")
cmake --build "$build" --target harvelo -j"$(nproc)" >/dev/null
source "$root/scripts/lib/bench.sh"
bench_setup source_walk "$build"
trap bench_cleanup EXIT
db=bench_walk_$$
bench_create_database "$db"

"$walker" make "$work/quelle.dbf" "$records"
(umask 077; bench_postgres_job "$db" "" "DataBaseName=$work" TableName=quelle.dbf IndexName=NAME > "$work/job.template")
run_harvelo() { bench_run_job "$work/job.template"; }

run_harvelo >/dev/null  # fills the phone book: the timed runs find every record
rows=$(psql -At -d "$db" -c "select count(*) from phone")
[ "$rows" = "$records" ] || { echo "the phone book holds $rows rows after the first run, not $records" >&2; exit 1; }
rounds=${BENCH_ROUNDS:-5}
runs=() readings=() walks=() shares=() peak=0
for ((round = 1; round <= rounds; ++round)); do
  read -r h mem < <(run_harvelo)
  read -r reading walk < <("$walker" walk "$work/quelle.dbf" NAME ID)
  runs+=("$h") readings+=("$reading") walks+=("$walk")
  shares+=("$(printf "%.1f" "$(echo "100 * ($walk + 3 * $reading / 1000) / $h" | bc -l)")")
  [ "$mem" -gt "$peak" ] && peak=$mem
done
h=$(bench_median "${runs[@]}") reading=$(bench_median "${readings[@]}") walk=$(bench_median "${walks[@]}")
share=$(echo "100 * ($walk + 3 * $reading / 1000) / $h" | bc -l)
printf "%-9s %10s %9s %16s %15s %12s  %s\n" "records" "run s" "peak MB" "count reading ms" "second walk s" "share of run" \
  "share per round (median)"
printf "%-9s %10.2f %9s %16.3f %15.3f %11.1f%%  %s\n" "$records" "$h" "$peak" "$reading" "$walk" "$share" \
  "${shares[*]} ($(bench_median "${shares[@]}"))"
echo "rows after the runs: $(psql -At -d "$db" -c "select count(*) from phone") (every contact once)"
if [ "$(echo "$share > 10" | bc -l)" = 1 ]; then
  echo "the second walk and the count readings take more than 10 % of the run" >&2
  exit 1
fi
