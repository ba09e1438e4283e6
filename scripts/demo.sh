#!/usr/bin/env bash
# Runs one synchronisation job end to end, without any server: the example dBase table
# examples/demo/people.dbf (with its production index people.mdx) is synchronised unattended into a TurboDB
# phone book (an SQLite file), then the summary lines of the log and the phone book's rows are printed.
#   bash scripts/demo.sh            installs and builds what is missing, then runs the job
# The job's files are left in a folder under /tmp (its name is printed) for a look afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Both steps are quick when there is nothing to do: installed packages are skipped, the build is incremental.
bash scripts/install-deps.sh
bash scripts/build.sh

work=$(mktemp -d /tmp/harvelo-demo.XXXXXX)
cp examples/demo/people.dbf examples/demo/people.mdx "$work/"
# The destination table, created as an administrator does it (docs/turbodb.md).
sqlite3 "$work/phonebook.tdb" < docs/turbodb-phonebook.sql
# One record that the source no longer holds: the delete phase removes it.
sqlite3 "$work/phonebook.tdb" \
  "insert into phonebook (id, name, merker, sourcefield) values ('0999', 'Former colleague', '', 'HARVELODEMO');"

# The job, written by hand (examples/demo/demo.ini), with the folder of this run's files.
sed "s|{demo folder}|$work|g" examples/demo/demo.ini > "$work/demo.ini"

log_dir=build/bin/log
mkdir -p "$log_dir"
before=$( (cat "$log_dir"/* 2>/dev/null || true) | wc -c)
echo "Running: build/bin/harvelo /AUTO /INI:$work/demo.ini"
status=0
build/bin/harvelo /AUTO "/INI:$work/demo.ini" || status=$?
echo "harvelo ended with exit status $status (0: without errors, 1: record errors or aborted, 2: could not start)"

echo
echo "Summary lines of the log:"
cat "$log_dir"/* | tail -c +"$((before + 1))" |
  grep -E "\((inf|err)\): (Start|[0-9]+ (duplicate|record|KPX)|1 (duplicate|record)|Process|Delete|The delete phase|No data|.*could not)" || true

echo
echo "Phone book $work/phonebook.tdb:"
sqlite3 -header -column "$work/phonebook.tdb" \
  "select id, name, vorname, firma, buero, buero_nr, mobil, mobil_nr from phonebook order by id;"
exit "$status"
