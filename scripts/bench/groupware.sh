#!/usr/bin/env bash
# Times harvelo's Tobit David run into PostgreSQL against psql loading the same rows with COPY, on a
# generated Tobit store of 20,000 contacts without pictures (global archive, backwards check on):
#   a) empty destination: every contact appended
#   b) the same store again: every record found and written again, the backwards check deletes nothing
# For each run it prints harvelo's time per contact (without the fixed waits of an unattended run: 1.5 s
# before the opening and 5 s before the program closes), psql's COPY time per row, their ratio and
# harvelo's peak memory.
#   scripts/bench/groupware.sh [contacts] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
contacts=${1:-20000}
build=${2:-$root/build}
[ -x "$build/bin/harvelo" ] || { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null;
                                 cmake --build "$build" --target harvelo -j"$(nproc)" >/dev/null; }
work=$(mktemp -d /tmp/harvelo-bench-groupware.XXXXXX)
cleanup() {
  [ -n "${svc:-}" ] && bash "$root/scripts/dev-services.sh" stop "$svc" >/dev/null
  rm -rf "$work" ${svc:+"$svc"}
}
trap cleanup EXIT
if [ -z "${HARVELO_TEST_PG_PORT:-}" ]; then
  svc=$(mktemp -d /tmp/harvelo-bench-svc.XXXXXX)
  bash "$root/scripts/dev-services.sh" start "$svc" >/dev/null
  source "$svc/env.sh"
fi
export PGHOST=$HARVELO_TEST_PG_HOST PGPORT=$HARVELO_TEST_PG_PORT PGUSER=$HARVELO_TEST_PG_USER
export PGPASSWORD=$HARVELO_TEST_PG_PASSWORD
db=bench_groupware_$$
psql -q -d postgres -c "create database $db" >/dev/null
trap 'psql -q -d postgres -c "drop database if exists $db" >/dev/null 2>&1; cleanup' EXIT

# --- the Tobit store and the same rows as CSV (the values harvelo writes, keys with the backslash doubled)
python3 - "$work" "$contacts" <<'PY'
import csv, json, os, sys
work, count = sys.argv[1], int(sys.argv[2])
store = os.path.join(work, "store")
os.makedirs(os.path.join(store, "global"))
json.dump({"user": "Bench", "global": "GLOBAL",
           "archives": [{"id": "GLOBAL", "name": "Global Addresses", "folder": "global"}]},
          open(os.path.join(store, "tobit.json"), "w"))
entries = []
with open(os.path.join(work, "rows.csv"), "w", newline="") as out:
    rows = csv.writer(out)
    for n in range(1, count + 1):
        f = {"lastname": f"Name{n}", "firstname": f"First{n}", "company": f"Company {n % 977}",
             "city": "Berlin", "street": f"Street {n}", "phoneoffice": f"030 {100000 + n}",
             "email": f"p{n}@example.org"}
        entries.append({"id": n, "fields": f})
        rows.writerow([f"GLOBAL\\\\{n}", f["lastname"], f["firstname"], f["company"], f["city"], f["street"],
                       f["phoneoffice"], f"030{100000 + n}", f["email"]])
json.dump({"entries": entries}, open(os.path.join(store, "global", "archive.json"), "w"))
PY
export HARVELO_TOBIT_STORE=$work/store

(umask 077; cat > "$work/job.ini" <<INI
[Defaults]
tobit=1
DESTINATION_postgres=1
DESTINATION_postgres_host=$PGHOST
DESTINATION_postgres_port=$PGPORT
DESTINATION_DBUSER=$PGUSER
DESTINATION_DBPW=$PGPASSWORD
AKZ=
log=1
[Ziel]
DataBaseName=$db
TableName=phone
indexName=info3
[Tobit]
global=1
tobit_pictures=0
INI
)

run_harvelo() {  # prints seconds without the fixed waits, and the peak memory in MB
  local start end status
  start=$(date +%s.%N)
  status=0
  /usr/bin/time -f "%M" -o "$work/mem" "$build/bin/harvelo" /AUTO "/INI:$work/job.ini" 2>"$work/stderr" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -ne 0 ]; then echo "harvelo ended with status $status" >&2; cat "$work/stderr" >&2; fi
  echo "$(echo "$end - $start - 6.5" | bc -l) $(( $(tail -n 1 "$work/mem") / 1024 ))"
}

psql_copy() {  # prints seconds
  local start end
  psql -q -d "$db" -c "drop table if exists phone_copy; create table phone_copy (like phone including all)" >/dev/null
  start=$(date +%s.%N)
  psql -q -d "$db" -v ON_ERROR_STOP=1 -c "\copy phone_copy (info3, name, vorname, firma, ort, strasse, buero, buero_nr, email) from '$work/rows.csv' csv" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

printf "%-40s %12s %12s %7s %9s\n" "run ($contacts contacts)" "harvelo ms/c" "COPY ms/row" "ratio" "peak MB"
for run in a b; do
  read -r h mem < <(run_harvelo)
  p=$(psql_copy)
  case $run in
    a) label="a) empty destination, all appended" ;;
    b) label="b) same store again, nothing changes" ;;
  esac
  printf "%-40s %12.4f %12.4f %7.2f %9s\n" "$label" "$(echo "$h * 1000 / $contacts" | bc -l)" \
    "$(echo "$p * 1000 / $contacts" | bc -l)" "$(echo "$h / $p" | bc -l)" "$mem"
done
echo "rows: harvelo $(psql -At -d "$db" -c 'select count(*) from phone'), COPY $(psql -At -d "$db" -c 'select count(*) from phone_copy')"
