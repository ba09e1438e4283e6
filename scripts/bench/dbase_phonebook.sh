#!/usr/bin/env bash
# Speed of dBase phone books whose tags hold many equal keys (the four KPX tags of the example phone book
# are blank for every new record):
#   1. equal keys: 5,000 and 20,000 appends into a table whose BLANK and ZERO tags hold one key for all, a
#      walk of the BLANK tag, and an edit of every second record's BLANK key; the tags are then walked whole
#      by perl XBase::Index (every entry there, in key and record-number order). The 20,000 appends must
#      cost at most 6 times the 5,000 (linear); the script ends with status 1 when they do not.
#   2. harvelo's first load of 4,000 and 16,000 contacts (a dBase source table) into a copy of
#      examples/dbase-phonebook, with the delete phase and the KPX check on.
#   3. the table tool's table-to-table import of 90,000 records into a copy of the example phone book.
#   scripts/bench/dbase_phonebook.sh [BUILD] [parts]     parts: any of 1 2 3 (default: all)
# BUILD (default $HARVELO_BENCH_BUILD, else build-bench/) gets harvelo and harvelo_dbase_phonebook_bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${HARVELO_BENCH_BUILD:-$root/build-bench}}
parts=${2:-123}
source "$root/scripts/lib/bench_program.sh"
source "$root/scripts/lib/bench.sh"
bench=$(bench_program harvelo_dbase_phonebook_bench "$build")
cmake --build "$build" --target harvelo -j"$(nproc)" >/dev/null
work=$(mktemp -d /tmp/harvelo-dbase-phonebook.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

# Every entry of a tag in key order, equal keys in record-number order, as perl XBase walks it; prints
# the number of entries.
perl_walk() {  # $1: .mdx, $2: tag, $3: "n" for a number tag
  perl -MXBase::Index -e '
    my ($file, $tag, $numeric) = @ARGV;
    my $i = XBase::Index->new($file, "tag" => $tag) or die XBase::Index->errstr;
    $i->prepare_select;
    my ($n, $pk, $pv) = (0);
    while (my ($k, $v) = $i->fetch) {
      if (defined $pk) {
        my $c = $numeric ? 0 : ($pk cmp $k);
        die "$tag: entry $n out of order\n" if $c > 0 || ($c == 0 && $pk eq $k && $pv >= $v);
      }
      ($pk, $pv) = ($k, $v);
      ++$n;
    }
    print "$n\n";' "$1" "$2" "${3:-}"
}

if [[ $parts == *1* ]]; then
  printf "%-8s %10s %10s %10s   %s\n" "records" "append s" "walk s" "edit s" "perl: entries BLANK/ZERO/ID"
  declare -A appendSeconds
  for n in 5000 20000; do
    read -r records append walk edit walked < <("$bench" equal-keys "$n" "$work/equal$n.dbf")
    [ "$walked" = "$n" ] || { echo "the walk of BLANK met $walked records of $n" >&2; status=1; }
    counts="$(perl_walk "$work/equal$n.mdx" BLANK)/$(perl_walk "$work/equal$n.mdx" ZERO n)/$(perl_walk "$work/equal$n.mdx" ID)"
    [ "$counts" = "$n/$n/$n" ] || status=1
    printf "%-8s %10.3f %10.3f %10.3f   %s\n" "$records" "$append" "$walk" "$edit" "$counts"
    appendSeconds[$n]=$append
  done
  ratio=$(echo "${appendSeconds[20000]} / ${appendSeconds[5000]}" | bc -l)
  printf "appends 20,000 / 5,000: %.2f (linear: 4, goal: at most 6)\n" "$ratio"
  [ "$(echo "$ratio <= 6" | bc -l)" = 1 ] || status=1
fi

if [[ $parts == *2* ]]; then
  for n in 4000 16000; do
    mkdir -p "$work/load$n"
    cp "$root"/examples/dbase-phonebook/phonebook.* "$work/load$n/"
    "$bench" source "$n" "$work/load$n/quelle.dbf"
    cat > "$work/load$n/job.ini" <<INI
[Defaults]
DESTINATION_dbase=1
Bestaetige_Loeschen=0
$(bench_job_options)
[Quelle]
DataBaseName=$work/load$n
TableName=quelle.dbf
$(bench_contact_map)
[Ziel]
DataBaseName=$work/load$n
TableName=phonebook.dbf
IndexName=ID
Schluessel=ID
Merkerfeld=MERKER
Quellenfeld=SOURCEFLD
sichtbares_schluesselfeld=REFCODE
z1=NAME
z2=VORNAME
z3=FIRMA
z4=BUERO
z5=MOBIL
z6=EMAIL
INI
    start=$(date +%s.%N)
    run=0
    "$build/bin/harvelo" /AUTO "/INI:$work/load$n/job.ini" >"$work/load$n/out" 2>&1 || run=$?
    end=$(date +%s.%N)
    [ "$run" = 0 ] || { echo "harvelo ended with status $run" >&2; cat "$work/load$n/out" >&2; status=1; }
    # harvelo waits 1.5 s before the opening and 5 s before it closes when it runs unattended.
    printf "harvelo first load of %6d contacts: %8.2f s (%s records in the phone book)\n" "$n" \
      "$(echo "$end - $start - 6.5" | bc -l)" "$(perl -MXBase -e '$t = XBase->new($ARGV[0]) or die; print $t->last_record + 1' "$work/load$n/phonebook.dbf")"
  done
fi

if [[ $parts == *3* ]]; then
  mkdir -p "$work/import"
  cp "$root"/examples/dbase-phonebook/phonebook.* "$work/import/"
  "$bench" source 90000 "$work/import/quelle.dbf"
  read -r appended secs < <("$bench" import "$work/import/quelle.dbf" "$work/import/phonebook.dbf")
  printf "table tool import of %d records into the phone book: %.2f s\n" "$appended" "$secs"
  [ "$appended" = 90000 ] || status=1
fi
exit $status
