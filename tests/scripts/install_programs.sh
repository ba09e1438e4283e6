#!/usr/bin/env bash
# `cmake --install` puts the four programs into bin/ of a prefix, and the installed harvelo runs from there:
# unattended with a missing job file it ends with exit status 2 and says why, its log folder beside it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in harvelo HarveloConfig harvelo_password_encrypter tablekeeper; do
  [ -x "$prefix/bin/$program" ] || { echo "$program was not installed into $prefix/bin"; exit 1; }
done
status=0
QT_QPA_PLATFORM=offscreen "$prefix/bin/harvelo" /AUTO "/INI:$prefix/missing.ini" 2>"$prefix/stderr.txt" || status=$?
[ "$status" = 2 ] || { echo "installed harvelo ended with $status, not 2"; cat "$prefix/stderr.txt"; exit 1; }
grep -q "missing.inidoes not exist" "$prefix/stderr.txt" || { echo "no reason on standard error"; exit 1; }
ls "$prefix"/bin/log/*-harvelo.log >/dev/null
echo "installed and ran"
