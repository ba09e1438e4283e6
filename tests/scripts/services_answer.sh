#!/usr/bin/env bash
# The private PostgreSQL, the two ODBC DSNs and slapd started by scripts/test.sh answer.
set -euo pipefail
for v in HARVELO_TEST_PG_PORT HARVELO_TEST_ODBC_PG_DSN HARVELO_TEST_ODBC_SQLITE_DSN HARVELO_TEST_LDAP_URI; do
  [ -n "${!v:-}" ] || { echo "$v is not set: test services missing"; exit 1; }
done
psql -h "$HARVELO_TEST_PG_HOST" -p "$HARVELO_TEST_PG_PORT" -U "$HARVELO_TEST_PG_USER" -d postgres -Atc \
  "select count(*) from pg_roles where rolname in ('morvane','mobile')" | grep -qx 2
echo "select 1;" | isql -b "$HARVELO_TEST_ODBC_PG_DSN" >/dev/null
echo "select 1;" | isql -b "$HARVELO_TEST_ODBC_SQLITE_DSN" >/dev/null
ldapsearch -x -H "$HARVELO_TEST_LDAP_URI" -s base -b "" namingContexts >/dev/null
echo "services answer"
