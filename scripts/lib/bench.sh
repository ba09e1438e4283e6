# Shared by the benchmarks that time harvelo against the private test services (source it; set -euo pipefail
# is the caller's).
#   bench_setup NAME BUILD [ldap]  builds harvelo into BUILD when it is missing, makes the folder $work, starts
#                                  the private services unless the environment names running ones (with
#                                  "ldap": both PostgreSQL and slapd) and exports psql's connection variables
#   bench_create_database NAME     creates a database that bench_cleanup drops again
#   bench_cleanup                  drops those databases, stops what bench_setup started and removes $work (call
#                                  it from the EXIT trap)
#   bench_run_harvelo JOB          runs harvelo unattended on JOB; prints its seconds without the fixed waits
#                                  of an unattended run (1.5 s before the opening, 5 s before the program
#                                  closes) and its peak memory in MB
#   bench_run_job TEMPLATE         writes the job file job.ini beside TEMPLATE anew from it (mode 0600; harvelo
#                                  may write into its job file) and runs it as bench_run_harvelo does
#   bench_job_options              prints the [Defaults] lines the benchmark jobs share: the delete phase on, no
#                                  duplicate review, the KPX numbers with AKZ 0 and area code 30, a log
#   bench_contact_map              prints the [Quelle] lines of the benchmark jobs' key ID and their field map
#                                  NAME, VORNAME, FIRMA, BUERO, MOBIL, EMAIL
#   bench_postgres_job DB KIND LINE...
#                                  prints a job that loads those fields of a source into the phone table of the
#                                  PostgreSQL database DB (made by harvelo itself), with the delete phase and the
#                                  KPX numbers on; KIND: the [Defaults] line of the source's kind ("" for a dBase
#                                  table), LINE...: the [Quelle] lines that name the source
#   bench_median A B C ...         the middle value of the numbers given
#   bench_record KEY H P MB        notes a round of the work KEY: harvelo's seconds, the other's, harvelo's
#                                  peak memory
#   bench_result KEY               sets bench_h and bench_p (the medians of the seconds noted for KEY),
#                                  bench_ratio (theirs), bench_peak (the highest peak) and bench_ratios (the
#                                  ratio of each round, then the median of those ratios in brackets: on a
#                                  machine whose speed changes from round to round it is the steadier figure)
#   bench_rounds ROUNDS BEFORE HARVELO OTHER
#                                  runs the commands BEFORE (each round's preparation, ":" for none), HARVELO
#                                  (prints its seconds and peak MB, as bench_run_harvelo) and OTHER (prints its
#                                  seconds) ROUNDS times and sets what bench_result sets

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

bench_setup() {
  local name=$1 needs_ldap=${3:-}
  bench_build=$2
  if [ ! -x "$bench_build/bin/harvelo" ]; then
    cmake -S "$bench_root" -B "$bench_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$bench_build" --target harvelo -j"$(nproc)" >/dev/null
  fi
  work=$(mktemp -d "/tmp/harvelo-bench-$name.XXXXXX")
  bench_svc=
  if [ -z "${HARVELO_TEST_PG_PORT:-}" ] || { [ -n "$needs_ldap" ] && [ -z "${HARVELO_TEST_LDAP_URI:-}" ]; }; then
    bench_svc=$(mktemp -d /tmp/harvelo-bench-svc.XXXXXX)
    bash "$bench_root/scripts/dev-services.sh" start "$bench_svc" >/dev/null
    source "$bench_svc/env.sh"
  fi
  export PGHOST=$HARVELO_TEST_PG_HOST PGPORT=$HARVELO_TEST_PG_PORT PGUSER=$HARVELO_TEST_PG_USER
  export PGPASSWORD=$HARVELO_TEST_PG_PASSWORD
}

bench_databases=()

bench_create_database() {
  psql -q -d postgres -c "create database $1" >/dev/null
  bench_databases+=("$1")
}

bench_cleanup() {
  local db
  for db in "${bench_databases[@]}"; do psql -q -d postgres -c "drop database if exists $db" >/dev/null 2>&1; done
  if [ -n "${bench_svc:-}" ]; then
    bash "$bench_root/scripts/dev-services.sh" stop "$bench_svc" >/dev/null
    rm -rf "$bench_svc"
  fi
  rm -rf "${work:?}"
}

bench_run_harvelo() {
  local job=$1 start end status=0
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$bench_build/bin/harvelo" /AUTO "/INI:$job" 2>"$work/stderr" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -ne 0 ]; then echo "harvelo ended with status $status" >&2; cat "$work/stderr" >&2; fi
  echo "$(echo "$end - $start - 6.5" | bc -l) $(( $(tail -n 1 "$work/mem") / 1024 ))"
}

bench_run_job() {
  local template=$1 job
  job=$(dirname "$template")/job.ini
  (umask 077; cp "$template" "$job")
  bench_run_harvelo "$job"
}

bench_job_options() {
  printf '%s\n' Loesche_nicht_vorhandene=1 Frage_bei_Mehreren=0 Generiere_KPX=1 AKZ=0 Vorwahl=30 log=1
}

bench_contact_map() {
  printf '%s\n' Schluessel=ID Anzahl=6 q1=NAME q2=VORNAME q3=FIRMA q4=BUERO q5=MOBIL q6=EMAIL
}

bench_postgres_job() {
  local db=$1 kind=$2
  shift 2
  cat <<INI
[Defaults]
${kind:+$kind
}DESTINATION_postgres=1
DESTINATION_postgres_host=$PGHOST
DESTINATION_postgres_port=$PGPORT
DESTINATION_DBUSER=$PGUSER
DESTINATION_DBPW=$PGPASSWORD
$(bench_job_options)
[Quelle]
$(printf '%s\n' "$@")
$(bench_contact_map)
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
}

bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A bench_hs bench_ps bench_peaks bench_rr

bench_record() {
  local key=$1 h=$2 p=$3 mem=$4
  bench_hs[$key]+=" $h" bench_ps[$key]+=" $p"
  bench_rr[$key]+=" $(printf "%.2f" "$(echo "$h / $p" | bc -l)")"
  [ "$mem" -gt "${bench_peaks[$key]:-0}" ] && bench_peaks[$key]=$mem
  return 0
}

bench_result() {
  local key=$1
  # shellcheck disable=SC2086  # the rounds' values, separated by spaces
  bench_h=$(bench_median ${bench_hs[$key]}) bench_p=$(bench_median ${bench_ps[$key]})
  bench_ratio=$(echo "$bench_h / $bench_p" | bc -l)
  # shellcheck disable=SC2086  # the rounds' ratios, separated by spaces
  bench_peak=${bench_peaks[$key]} bench_ratios="${bench_rr[$key]# } ($(bench_median ${bench_rr[$key]}))"
}

bench_rounds() {
  local rounds=$1 before=$2 harvelo=$3 other=$4 round h mem p key=rounds$RANDOM
  for ((round = 1; round <= rounds; ++round)); do
    eval "$before"
    read -r h mem < <(eval "$harvelo")
    p=$(eval "$other")
    bench_record "$key" "$h" "$p" "$mem"
  done
  bench_result "$key"
}
