#!/usr/bin/env bash
# Times harvelo's record loop into PostgreSQL against psql doing the same work set-based, on 100,000
# contacts read from an ODBC (SQLite) source, in three jobs:
#   a) empty destination: every record appended (delete phase off)
#   b) the same data again: every record found and written again, nothing else changes (delete phase off)
#   c) 10% changed, 5% removed from the source, 5% new, delete phase on (markers written, records the
#      source no longer holds deleted, markers reset)
# For each job it prints harvelo's time (without the fixed waits of an unattended run: 1.5 s before the
# opening and 5 s before the program closes), psql's time (COPY into a temporary table, UPDATE ... FROM,
# INSERT ... WHERE NOT EXISTS, DELETE), their ratio and harvelo's peak memory.
#   scripts/bench/sync_postgres.sh [records] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
records=${1:-100000}
build=${2:-$root/build}
[ -x "$build/bin/harvelo" ] || { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null;
                                 cmake --build "$build" --target harvelo -j"$(nproc)" >/dev/null; }
work=$(mktemp -d /tmp/harvelo-bench-sync.XXXXXX)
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
db=bench_sync_$$
psql -q -d postgres -c "create database $db" >/dev/null
trap 'psql -q -d postgres -c "drop database if exists $db" >/dev/null 2>&1; cleanup' EXIT
table_sql="create table phone (id varchar(50), name varchar(50), vorname varchar(50), firma varchar(100),
  buero varchar(30), buero_nr varchar(30), mobil varchar(30), mobil_nr varchar(30), alternativ varchar(30),
  altern_nr varchar(30), privat varchar(30), privat_nr varchar(30), email varchar(50), merker varchar(255),
  refcode varchar(255), sourcefield varchar(80), uid serial primary key);
  create index phone_id on phone (id); create index phone_merker on phone (merker);"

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

cat > "$work/job.template" <<INI
[Defaults]
source_sql=1
DESTINATION_postgres=1
DESTINATION_postgres_host=$PGHOST
DESTINATION_postgres_port=$PGPORT
DESTINATION_DBUSER=$PGUSER
DESTINATION_DBPW=$PGPASSWORD
Loesche_nicht_vorhandene=@DELETE@
Frage_bei_Mehreren=0
Generiere_KPX=1
AKZ=0
Vorwahl=30
log=1
[Quelle]
DataBaseName=bench_contacts
sql=$work/query.sql
Schluessel=ID
Anzahl=6
q1=NAME
q2=VORNAME
q3=FIRMA
q4=BUERO
q5=MOBIL
q6=EMAIL
[Ziel]
DataBaseName=$db
TableName=phone
indexName=id
Schluessel=id
sichtbares_schluesselfeld=refcode
Merkerfeld=merker
z1=name
z2=vorname
z3=firma
z4=buero
z5=mobil
z6=email
INI

run_harvelo() {  # $1: delete phase (1/0); prints seconds without the fixed waits, and the peak memory in MB
  local start end status
  (umask 077; sed "s/@DELETE@/$1/" "$work/job.template" > "$work/job.ini")
  start=$(date +%s.%N)
  status=0
  /usr/bin/time -f "%M" -o "$work/mem" "$build/bin/harvelo" /AUTO "/INI:$work/job.ini" 2>"$work/stderr" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -ne 0 ]; then echo "harvelo ended with status $status" >&2; cat "$work/stderr" >&2; fi
  echo "$(echo "$end - $start - 6.5" | bc -l) $(( $(cat "$work/mem") / 1024 ))"
}

psql_set_based() {  # $1: with the delete phase (1/0); prints seconds
  local start end marker=""
  [ "$1" = 1 ] && marker=", merker = 'nicht_l'"
  start=$(date +%s.%N)
  psql -q -d "${db}_psql" -v ON_ERROR_STOP=1 >/dev/null <<SQL
begin;
create temporary table src (id text, name text, vorname text, firma text, buero text, mobil text, email text);
\copy src from '$work/contacts.csv' csv
update phone p set name = s.name, vorname = s.vorname, firma = s.firma, buero = s.buero, mobil = s.mobil,
  email = s.email, refcode = s.id $marker from src s where p.id = s.id;
insert into phone (id, name, vorname, firma, buero, mobil, email, refcode, merker)
  select s.id, s.name, s.vorname, s.firma, s.buero, s.mobil, s.email, s.id, $([ "$1" = 1 ] && echo "'nicht_l'" || echo "''") from src s
  where not exists (select 1 from phone p where p.id = s.id);
$( [ "$1" = 1 ] && echo "delete from phone p where not exists (select 1 from src s where s.id = p.id);
update phone set merker = '' where merker = 'nicht_l';" )
commit;
SQL
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

psql -q -d postgres -c "create database ${db}_psql" >/dev/null
trap 'psql -q -d postgres -c "drop database if exists $db" -c "drop database if exists ${db}_psql" >/dev/null 2>&1; cleanup' EXIT
psql -q -d "$db" -c "$table_sql" >/dev/null
psql -q -d "${db}_psql" -c "$table_sql" >/dev/null

printf "%-44s %10s %10s %7s %9s\n" "job ($records contacts)" "harvelo s" "psql s" "ratio" "peak MB"
for job in a b c; do
  make_source "$job"
  delete=$([ "$job" = c ] && echo 1 || echo 0)
  if [ "$delete" = 1 ]; then
    # A phone book kept with the delete option holds empty markers (NULL markers are never deleted).
    psql -q -d "$db" -c "update phone set merker = ''" >/dev/null
    psql -q -d "${db}_psql" -c "update phone set merker = ''" >/dev/null
  fi
  read -r h mem < <(run_harvelo "$delete")
  p=$(psql_set_based "$delete")
  case $job in
    a) label="a) empty destination, all appended" ;;
    b) label="b) same data again, no changes" ;;
    c) label="c) 10% changed, 5% removed, 5% new" ;;
  esac
  printf "%-44s %10.2f %10.2f %7.2f %9s\n" "$label" "$h" "$p" "$(echo "$h / $p" | bc -l)" "$mem"
done
echo "rows: harvelo $(psql -At -d "$db" -c 'select count(*) from phone'), psql $(psql -At -d "${db}_psql" -c 'select count(*) from phone')"
