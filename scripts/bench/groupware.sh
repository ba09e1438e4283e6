#!/usr/bin/env bash
# Times harvelo's Tobit David run into PostgreSQL against psql loading the same rows with COPY, on a
# generated Tobit store of 20,000 contacts without pictures (global archive, backwards check on):
#   a) empty destination: every contact appended
#   b) the same store again: every record found and kept as it is, the backwards check deletes nothing
# For each run it prints harvelo's time per contact (without the fixed waits of an unattended run: 1.5 s
# before the opening and 5 s before the program closes), psql's COPY time per row, their ratio and
# harvelo's peak memory. The COPY loads the contacts' own nine columns and leaves the others NULL; a
# second COPY loads the rows exactly as harvelo stored them (every column, empty texts where harvelo
# writes them), and its time per row and ratio follow. Each run is made three times (BENCH_ROUNDS) and the medians are compared; run a)
# starts each time from a destination table that harvelo creates anew.
#   scripts/bench/groupware.sh [contacts] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
contacts=${1:-20000}
source "$root/scripts/lib/bench.sh"
bench_setup groupware "${2:-$root/build}"
trap bench_cleanup EXIT
db=bench_groupware_$$
bench_create_database "$db"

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


timed_copy() {  # TABLE COLUMNS FILE: prints the seconds psql takes to load FILE into a fresh copy of phone
  local start end
  psql -q -d "$db" -c "drop table if exists $1; create table $1 (like phone including all)" >/dev/null
  start=$(date +%s.%N)
  psql -q -d "$db" -v ON_ERROR_STOP=1 -c "\copy $1 ($2) from '$3' csv" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

psql_copy() {  # prints the seconds of the nine columns' COPY; notes those of the stored rows' in $work/same.$run
  local columns seconds
  seconds=$(timed_copy phone_copy "info3, name, vorname, firma, ort, strasse, buero, buero_nr, email" "$work/rows.csv")
  columns=$(psql -At -d "$db" -c "select string_agg(quote_ident(column_name), ', ' order by ordinal_position) from
    information_schema.columns where table_name = 'phone' and column_name <> 'uid'")
  psql -q -d "$db" -c "\copy (select $columns from phone order by uid) to '$work/stored.csv' csv" >/dev/null
  timed_copy phone_stored "$columns" "$work/stored.csv" >>"$work/same.$run"
  echo "$seconds"
}

# The times are short (about a second each), so each run is made $rounds times: the medians are compared, and
# the ratio of each round is printed after them, with the median of those ratios in brackets.
rounds=${BENCH_ROUNDS:-3}
printf "%-40s %12s %12s %7s %9s  %-44s %12s %7s\n" "run ($contacts contacts)" "harvelo ms/c" "COPY ms/row" "ratio" \
  "peak MB" "ratio per round" "same rows" "ratio"
for run in a b; do
  before=:
  [ "$run" = a ] && before='psql -q -d "$db" -c "drop table if exists phone_copy, phone_stored, phone" >/dev/null'
  bench_rounds "$rounds" "$before" 'bench_run_harvelo "$work/job.ini"' psql_copy
  # shellcheck disable=SC2046  # one number a line
  same=$(bench_median $(cat "$work/same.$run"))
  case $run in
    a) label="a) empty destination, all appended" ;;
    b) label="b) same store again, nothing changes" ;;
  esac
  printf "%-40s %12.4f %12.4f %7.2f %9s  %-44s %12.4f %7.2f\n" "$label" "$(echo "$bench_h * 1000 / $contacts" | bc -l)" \
    "$(echo "$bench_p * 1000 / $contacts" | bc -l)" "$bench_ratio" "$bench_peak" "$bench_ratios" \
    "$(echo "$same * 1000 / $contacts" | bc -l)" "$(echo "$bench_h / $same" | bc -l)"
done
echo "rows: harvelo $(psql -At -d "$db" -c 'select count(*) from phone'), COPY $(psql -At -d "$db" -c 'select count(*) from phone_copy'), same rows $(psql -At -d "$db" -c 'select count(*) from phone_stored')"
