#!/usr/bin/env bash
# Times harvelo's LDAP run into PostgreSQL against ldapsearch piped into psql's COPY, on a directory of 20,000
# people in the test slapd, both read by the reader whose searches the server cuts at its size limit (so both
# page through the directory with 100 entries per page):
#   harvelo  an unattended LDAP job into the ldap table (one statement; without the fixed waits of an
#            unattended run: 1.5 s before the opening and 5 s before the program closes), run twice (the
#            second run replaces the rows of the first)
#   pipeline ldapsearch -E pr=100 of the same twelve attributes, the LDIF turned into CSV by a small Python
#            filter, \copy into a table of the same layout (first values only, no dialable forms)
# Each run is made three times (BENCH_ROUNDS): it prints the medians of both times, their ratio, harvelo's
# peak memory and the ratio of each round (their median in brackets). The runs on an empty ldap table start
# each time from a table that harvelo creates anew; each run of the second kind replaces the rows of the run
# before.
#   scripts/bench/ldap.sh [entries] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
entries=${1:-20000}
source "$root/scripts/lib/bench.sh"
bench_setup ldap "${2:-$root/build}" ldap
trap bench_cleanup EXIT
db=bench_ldap_$$
unit=bench$$
base="ou=$unit,$HARVELO_TEST_LDAP_BASE"
trap 'ldapdelete -x -r -H "$HARVELO_TEST_LDAP_URI" -D "$HARVELO_TEST_LDAP_BIND_DN" -w "$HARVELO_TEST_LDAP_PASSWORD" "$base" >/dev/null 2>&1;
      bench_cleanup' EXIT
bench_create_database "$db"

# --- the directory: people with names, places, departments and several numbers each
python3 - "$entries" "$base" "$unit" > "$work/people.ldif" <<'PY'
import sys
count, base, unit = int(sys.argv[1]), sys.argv[2], sys.argv[3]
print(f"dn: {base}\nobjectClass: organizationalUnit\nou: {unit}\n")
first = ["Anna", "Bernd", "Carla", "Dieter", "Elif", "Frank", "Gül", "Hans", "Ines", "Jörg", "Karin", "Lars"]
last = ["Müller", "Schmidt", "O'Brien", "Nguyen", "Weiß", "Yılmaz", "Kowalski", "Rossi", "Svensson", "Łukasz"]
for i in range(count):
    name = f"{last[i % len(last)]}, {first[i % len(first)]} {i}"
    print(f"dn: cn=p{i},{base}")
    print("objectClass: inetOrgPerson\nobjectClass: harveloDirectoryUser\nobjectCategory: person")
    print(f"cn: p{i}\nsn: {last[i % len(last)]}\ndisplayName: {name}")
    print(f"l: Stadt {i % 97}\ndepartment: Abteilung {i % 31}")
    print(f"telephoneNumber: +49 711 {100000 + i}\notherTelephone: 0711 {200000 + i}\notherTelephone: 0711 {300000 + i}")
    print(f"mobile: 0170 {400000 + i}\nmail: p{i}@example.org\nfacsimileTelephoneNumber: 0711 {500000 + i}\n")
PY
start=$(date +%s.%N)
ldapadd -x -c -H "$HARVELO_TEST_LDAP_URI" -D "$HARVELO_TEST_LDAP_BIND_DN" -w "$HARVELO_TEST_LDAP_PASSWORD" \
  -f "$work/people.ldif" >/dev/null
echo "loaded $entries people into slapd in $(echo "$(date +%s.%N) - $start" | bc -l | cut -c1-5) s"

server=${HARVELO_TEST_LDAP_URI#ldap://}
server=${server%/}
(umask 077; cat > "$work/job.ini" <<INI
[Defaults]
ldap=1
DESTINATION_postgres=1
DESTINATION_postgres_host=$PGHOST
DESTINATION_postgres_port=$PGPORT
DESTINATION_DBUSER=$PGUSER
DESTINATION_DBPW=$PGPASSWORD
log=1
[QuelleLdap]
Suchbasis=LDAP://$server/$base
Suchstring=WHERE objectCategory = 'person'
User=$HARVELO_TEST_LDAP_READER_DN
Passwort=$HARVELO_TEST_LDAP_READER_PASSWORD
[Ziel]
DataBaseName=$db
TableName=ldap
IndexName=name
Quellenfeld=sourcefield
INI
)


psql -q -d "$db" -c "create table ldap_copy (name varchar(50), info1 varchar(50), info3 varchar(50), tel1 varchar(35),
  tel2 varchar(35), tel3 varchar(35), tel4 varchar(35), tel5 varchar(35), tel6 varchar(35), mail varchar(50),
  fax varchar(35), refcode varchar(255))" >/dev/null
attributes="displayName l department telephoneNumber otherTelephone mobile otherMobile homePhone otherHomePhone mail facsimileTelephoneNumber cn"
run_pipeline() {  # prints seconds
  local start end
  start=$(date +%s.%N)
  ldapsearch -x -LLL -o ldif-wrap=no -E pr=100/noprompt -H "$HARVELO_TEST_LDAP_URI" \
      -D "$HARVELO_TEST_LDAP_READER_DN" -w "$HARVELO_TEST_LDAP_READER_PASSWORD" -b "$base" \
      "(objectCategory=person)" $attributes \
    | python3 -c '
import base64, csv, sys
order = [a.lower() for a in sys.argv[1:]]
out = csv.writer(sys.stdout)
entry = {}
def flush():
    if entry:
        out.writerow([entry.get(a, "")[:50] for a in order])
        entry.clear()
for line in sys.stdin:
    line = line.rstrip("\n")
    if not line:
        flush(); continue
    if line.startswith("#") or line.startswith("dn:") or ":" not in line: continue
    name, _, value = line.partition(":")
    if value.startswith(":"): value = base64.b64decode(value[1:].strip()).decode("utf-8", "replace")
    else: value = value.strip()
    entry.setdefault(name.lower(), value)
flush()
' $attributes \
    | psql -q -d "$db" -v ON_ERROR_STOP=1 -c "begin; truncate ldap_copy;" \
        -c "\copy ldap_copy (name, info1, info3, tel1, tel2, tel3, tel4, tel5, tel6, mail, fax, refcode) from stdin csv" \
        -c "commit;" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

rounds=${BENCH_ROUNDS:-3}
printf "%-40s %10s %10s %7s %9s  %s\n" "run ($entries people)" "harvelo s" "pipe s" "ratio" "peak MB" "ratio per round"
for run in 1 2; do
  before=:
  [ "$run" = 1 ] && before='psql -q -d "$db" -c "drop table if exists ldap" >/dev/null'
  bench_rounds "$rounds" "$before" 'bench_run_harvelo "$work/job.ini"' run_pipeline
  label=$([ "$run" = 1 ] && echo "1) empty ldap table" || echo "2) the rows of the run before replaced")
  printf "%-40s %10.2f %10.2f %7.2f %9s  %s\n" "$label" "$bench_h" "$bench_p" "$bench_ratio" "$bench_peak" "$bench_ratios"
done
echo "rows: harvelo $(psql -At -d "$db" -c 'select count(*) from ldap'), pipeline $(psql -At -d "$db" -c 'select count(*) from ldap_copy')"
