#!/usr/bin/env bash
# Times harvelo's job run into PostgreSQL against psql doing the same work set-based, on 100,000 contacts
# read from an ODBC (SQLite) source, into the standard phone-book table (42 columns, 22 indexes, created by
# harvelo itself), with the delete phase on in every job:
#   a) empty destination: every record appended, marked and its marker reset again
#   b) the same data again: every record found and written again, nothing else changes
#   c) 10% changed, 5% removed from the source, 5% new (the removed records deleted)
# For each job it prints harvelo's time (without the fixed waits of an unattended run: 1.5 s before the
# opening and 5 s before the program closes) and its peak memory, against two anchors in databases of their
# own, each in one transaction:
#   - psql with the KPX numbers in SQL: COPY of the source rows into a temporary table, UPDATE ... FROM and
#     INSERT ... WHERE NOT EXISTS computing the same KPX numbers with regexp_replace, DELETE, marker reset;
#   - plain set-based SQL: COPY of the same rows as harvelo stored them (its table after the run, exported
#     untimed: the KPX numbers as values), one UPDATE ... FROM, one INSERT ... WHERE NOT EXISTS, one DELETE of
#     the unmarked rows, one UPDATE resetting the markers.
# Both anchors ANALYZE their temporary table after the COPY and plan without nested loops: without statistics,
# or with a destination just truncated (its statistics say empty, while the INSERT ... WHERE NOT EXISTS itself
# fills it), the planner chose a nested loop that reads the growing table once per row and ran for minutes,
# and the ratio would flatter harvelo.
# The jobs a) to c) are made BENCH_ROUNDS times in turn (default 5), each time a) from a table that harvelo
# creates anew (and emptied tables on the anchors' side): the medians are compared, and the ratio of each round
# is printed after them, with the median of those ratios in brackets.
#   scripts/bench/sync_postgres.sh [records] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
source "$root/scripts/lib/bench.sh"
bench_setup sync "${2:-$root/build}"
trap bench_cleanup EXIT
db=bench_sync_$$
bench_create_database "$db"
# The psql side gets the table harvelo created (columns, indexes, owner and grants), copied by pg_dump.
copy_table_to_anchor_databases() {
  local anchor
  for anchor in psql plain; do
    pg_dump -s -t phone "$db" | psql -q -d "${db}_$anchor" -v ON_ERROR_STOP=1 >/dev/null
  done
}

# --- source: an SQLite file reached through a DSN of its own
src=$work/contacts.sqlite
make_source() {  # $1: variant (a/b: base data; c: 10% changed, 5% removed, 5% new)
  rm -f "$src"
  sqlite3 "$src" "create table contacts (ID text, NAME text, VORNAME text, FIRMA text, BUERO text, MOBIL text, EMAIL text);
    with recursive n(i) as (select 1 union all select i + 1 from n where i < $records)
    insert into contacts select printf('C%07d', i), 'Name' || i, 'First' || i, 'Company ' || (i % 977),
      '030 ' || (100000 + i), '0171 ' || (200000 + i), 'p' || i || '@example.org' from n;"
  if [ "$1" = c ]; then
    sqlite3 "$src" "update contacts set NAME = NAME || ' changed', BUERO = '040 ' || rowid where rowid % 10 = 1;
      delete from contacts where rowid % 20 = 2;
      with recursive n(i) as (select 1 union all select i + 1 from n where i < $records / 20)
      insert into contacts select printf('N%07d', i), 'New' || i, 'Fresh' || i, 'Newco', '089 ' || i, '', '' from n;"
  fi
  sqlite3 -csv "$src" "select * from contacts" > "$work/contacts.csv"
}
cat > "$work/odbc.ini" <<INI
[bench_contacts]
Driver=SQLite3
Database=$src
INI
export ODBCINI=$work/odbc.ini
echo "select * from contacts" > "$work/query.sql"

(umask 077; bench_postgres_job "$db" source_sql=1 DataBaseName=bench_contacts "sql=$work/query.sql" \
  > "$work/job.template")
run_harvelo() { bench_run_job "$work/job.template"; }

# Runs the statements on standard input, then the delete and the marker reset, in one transaction in the
# database $1; prints the seconds.
timed_set_based() {
  local start end
  start=$(date +%s.%N)
  { echo "begin;"; echo "set local enable_nestloop = off;"; cat; echo "delete from phone where merker not like 'nicht_l%';"
    echo "update phone set merker = '' where merker = 'nicht_l';"; echo "commit;"; } |
    psql -q -d "$1" -v ON_ERROR_STOP=1 >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

psql_set_based() {  # prints seconds
  timed_set_based "${db}_psql" <<SQL
create temporary table src (id text, name text, vorname text, firma text, buero text, mobil text, email text);
\copy src from '$work/contacts.csv' csv
analyze src;
-- the KPX numbers as harvelo computes them for AKZ 0 and Vorwahl 30
create function pg_temp.kpx(n text) returns text language sql immutable as \$\$
  select case when d = '' then null when d like '030%' then substr(d, 4) when d like '0%' then '0' || d else d end
  from (select regexp_replace(coalesce(n, ''), '[^0-9]', '', 'g') as d) x \$\$;
update phone p set name = s.name, vorname = s.vorname, firma = s.firma, buero = s.buero,
  buero_nr = pg_temp.kpx(s.buero), mobil = s.mobil, mobil_nr = pg_temp.kpx(s.mobil), email = s.email,
  refcode = s.id, merker = 'nicht_l' from src s where p.id = s.id;
insert into phone (id, name, vorname, firma, buero, buero_nr, mobil, mobil_nr, email, refcode, merker)
  select s.id, s.name, s.vorname, s.firma, s.buero, pg_temp.kpx(s.buero), s.mobil, pg_temp.kpx(s.mobil), s.email,
    s.id, 'nicht_l' from src s
  where not exists (select 1 from phone p where p.id = s.id);
SQL
}

# The columns harvelo writes for these jobs, as it stored them.
stored_columns="id, name, vorname, firma, buero, buero_nr, mobil, mobil_nr, altern_nr, privat_nr, email, refcode"
export_stored_rows() {
  psql -q -d "$db" -c "\copy (select $stored_columns from phone order by uid) to '$work/stored.csv' csv" >/dev/null
}

plain_set_based() {  # prints seconds
  timed_set_based "${db}_plain" <<SQL
create temporary table src (id text, name text, vorname text, firma text, buero text, buero_nr text, mobil text,
  mobil_nr text, altern_nr text, privat_nr text, email text, refcode text);
\copy src from '$work/stored.csv' csv
analyze src;
update phone p set name = s.name, vorname = s.vorname, firma = s.firma, buero = s.buero, buero_nr = s.buero_nr,
  mobil = s.mobil, mobil_nr = s.mobil_nr, altern_nr = s.altern_nr, privat_nr = s.privat_nr, email = s.email,
  refcode = s.refcode, merker = 'nicht_l' from src s where p.id = s.id;
insert into phone (id, name, vorname, firma, buero, buero_nr, mobil, mobil_nr, altern_nr, privat_nr, email, refcode,
    merker)
  select s.id, s.name, s.vorname, s.firma, s.buero, s.buero_nr, s.mobil, s.mobil_nr, s.altern_nr, s.privat_nr,
    s.email, s.refcode, 'nicht_l' from src s
  where not exists (select 1 from phone p where p.id = s.id);
SQL
}

bench_create_database "${db}_psql"
bench_create_database "${db}_plain"
rounds=${BENCH_ROUNDS:-5}
for ((round = 1; round <= rounds; ++round)); do
  for job in a b c; do
    make_source "$job"
    if [ "$job" = a ]; then
      psql -q -d "$db" -c "drop table if exists phone" >/dev/null
      if [ "$round" -gt 1 ]; then
        for anchor in psql plain; do psql -q -d "${db}_$anchor" -c "truncate phone" >/dev/null; done
      fi
    fi
    read -r h mem < <(run_harvelo)
    [ "$job" = a ] && [ "$round" = 1 ] && copy_table_to_anchor_databases
    export_stored_rows
    bench_record "$job" "$h" "$(psql_set_based)" "$mem"
    bench_record "plain_$job" "$h" "$(plain_set_based)" "$mem"
  done
done
print_results() {  # $1: title of the anchor's column, $2: prefix of the keys
  printf "%-44s %10s %10s %7s %9s  %s\n" "job ($records contacts, delete phase on)" "harvelo s" "$1" "ratio" \
    "peak MB" "ratio per round (median)"
  for job in a b c; do
    bench_result "$2$job"
    case $job in
      a) label="a) empty destination, all appended" ;;
      b) label="b) same data again, no changes" ;;
      c) label="c) 10% changed, 5% removed, 5% new" ;;
    esac
    printf "%-44s %10.2f %10.2f %7.2f %9s  %s\n" "$label" "$bench_h" "$bench_p" "$bench_ratio" "$bench_peak" \
      "$bench_ratios"
  done
}
print_results "psql s" ""
echo "against plain set-based SQL (the rows as harvelo stored them, no KPX numbers in SQL):"
print_results "plain s" plain_
rows_digest() {  # $1: database
  psql -At -d "$1" -c "select md5(string_agg(concat_ws('|', $stored_columns, merker), ',' order by id)) from phone"
}
same=no
[ "$(rows_digest "$db")" = "$(rows_digest "${db}_plain")" ] && same=yes
echo "rows: harvelo $(psql -At -d "$db" -c 'select count(*) from phone'), psql $(psql -At -d "${db}_psql" -c 'select count(*) from phone'), plain $(psql -At -d "${db}_plain" -c 'select count(*) from phone') (the same as harvelo's: $same)"
