#!/usr/bin/env bash
# harvelo appends 2,000 contacts to a dBase phone book and then walks all of it for the KPX numbers, while
# another program appends to the same table through the dBase engine (shared, a record every 2 ms). Repeats
# this RUNS times (default 50), each on a fresh copy of examples/dbase-phonebook. A run passes when harvelo
# ends with status 0, "Process finished without errors" and "2000 records added", neither program reports
# "Corrupt index", the other program is still appending at the end, and perl XBase finds every tag of the
# table holding one entry per record. Prints one line per run and a summary; status 1 when a run failed.
#   tests/platform/dbase/appending_beside_another.sh [BUILD] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
runs=${2:-50}
appender=$build/tests/harvelo_dbase_appender
[[ -x $build/bin/harvelo && -x $appender ]] || { echo "build harvelo and harvelo_dbase_appender in $build first" >&2; exit 2; }
work=$(mktemp -d /tmp/harvelo-appending.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/harvelo" "$work/harvelo"
export QT_QPA_PLATFORM=offscreen HARVELO_REGISTRY_MACHINE_DIR=$work/machine HARVELO_REGISTRY_USER_DIR=$work/user
unset DISPLAY WAYLAND_DISPLAY

# The source: 2,000 contacts written by perl XBase.
perl -MXBase -e '
  my $t = XBase->create(name => $ARGV[0], field_names => ["ID", "NAME", "BUERO"], field_types => ["C", "C", "C"],
                        field_lengths => [10, 30, 30], field_decimals => [0, 0, 0]) or die XBase->errstr;
  $t->set_record($_, sprintf("S%07d", $_), "Kontakt $_", sprintf("030 %07d", $_)) for 0 .. 1999;
  $t->close;' "$work/quelle.dbf"

# Entries of every tag against the records perl reads (none is deleted).
tags_complete() {  # $1: .dbf
  perl -MXBase -MXBase::Index -e '
    my $t = XBase->new($ARGV[0]) or die XBase->errstr;
    my $records = $t->last_record + 1;
    (my $mdx = $ARGV[0]) =~ s/\.dbf$/.mdx/;
    for my $tag (qw(ID NAME BUERO_NR MOBIL_NR ALTERN_NR PRIVAT_NR)) {
      my $i = XBase::Index->new($mdx, "tag" => $tag) or die XBase::Index->errstr;
      $i->prepare_select;
      my $n = 0;
      ++$n while $i->fetch;
      die "tag $tag holds $n entries for $records records\n" if $n != $records;
    }
    print "$records\n";' "$1"
}

failed=0
for run in $(seq 1 "$runs"); do
  data=$work/run$run
  mkdir -p "$data"
  cp "$root"/examples/dbase-phonebook/phonebook.* "$data/"
  cat >"$data/job.ini" <<INI
[Defaults]
DESTINATION_dbase=1
Loesche_nicht_vorhandene=0
Bestaetige_Loeschen=0
Generiere_KPX=1
log=1
[Quelle]
DataBaseName=$work
TableName=quelle.dbf
Schluessel=ID
Anzahl=2
q1=NAME
q2=BUERO
[Ziel]
DataBaseName=$data
TableName=phonebook.dbf
IndexName=ID
Schluessel=ID
z1=NAME
z2=BUERO
INI
  "$appender" "$data/phonebook.dbf" 2 ID "A" 2>"$data/appender.txt" &
  other=$!
  sleep 0.2
  set +e
  (cd "$work" && ./harvelo /AUTO "/INI:$data/job.ini" 2>"$data/stderr.txt")
  status=$?
  set -e
  appending=yes
  kill -0 "$other" 2>/dev/null || appending=no
  kill -TERM "$other" 2>/dev/null || true
  wait "$other" 2>/dev/null || appending=no
  mv "$work/log" "$data/log"
  log=$(cat "$data"/log/* "$data/stderr.txt" "$data/appender.txt")
  problems=()
  ((status == 0)) || problems+=("harvelo status $status")
  grep -q "Process finished without errors" <<<"$log" || problems+=("no \"Process finished without errors\"")
  grep -q "2000 records added" <<<"$log" || problems+=("not 2000 records added")
  ! grep -q "Corrupt index" <<<"$log" || problems+=("$(grep -m1 "Corrupt index" <<<"$log")")
  [[ $appending == yes ]] || problems+=("the other program stopped: $(head -c 300 "$data/appender.txt")")
  records=$(tags_complete "$data/phonebook.dbf" 2>&1) || problems+=("$records")
  if ((${#problems[@]} == 0)); then
    echo "run $run: ok, $records records ($((records - 2000)) by the other program)"
  else
    failed=$((failed + 1))
    printf 'run %s: FAILED: %s\n' "$run" "$(IFS='; '; echo "${problems[*]}")"
  fi
  rm -rf "$data"
done
echo "$((runs - failed)) of $runs runs without \"Corrupt index\" and with every record in every tag"
((failed == 0))
