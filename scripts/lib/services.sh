# Private test services: a PostgreSQL cluster and a slapd on loopback ports, and the PostgreSQL and SQLite ODBC
# drivers registered in a private ODBCSYSINI folder. Source this file, then call services_start DIR; it exports
# the settings the tests read (HARVELO_TEST_*) and writes them to DIR/env.sh as well. services_stop DIR stops
# whatever services_start started there.

_services_free_port() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

_services_as() {  # run a command as the given service user when we are root, else as ourselves
  local user=$1; shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

services_start_postgres() {
  local dir=$1
  local bin; bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  local port; port=$(_services_free_port)
  local pw=harvelo-test-pw
  mkdir -p "$dir/pg"
  printf '%s\n' "$pw" > "$dir/pg/pw"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir/pg"
  chmod 700 "$dir/pg"
  _services_as postgres "$bin/initdb" -D "$dir/pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$dir/pg/pw" >"$dir/pg/initdb.log" 2>&1 \
    || { cat "$dir/pg/initdb.log" >&2; return 1; }
  _services_as postgres "$bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir/pg -c fsync=off -c max_connections=200" \
      start >/dev/null || { cat "$dir/pg/server.log" >&2; return 1; }
  echo "$bin" > "$dir/pg/bindir"
  export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGPASSWORD=$pw PGDATABASE=postgres
  psql -q -v ON_ERROR_STOP=1 -c "CREATE ROLE morvane LOGIN PASSWORD 'morvane-pw'" \
       -c "CREATE ROLE mobile LOGIN PASSWORD 'mobile-pw'" >/dev/null
  export HARVELO_TEST_PG_HOST=127.0.0.1 HARVELO_TEST_PG_PORT=$port HARVELO_TEST_PG_USER=postgres
  export HARVELO_TEST_PG_PASSWORD=$pw HARVELO_TEST_PG_DATABASE=postgres
}

services_register_odbc() {
  local dir=$1
  mkdir -p "$dir/odbc"
  : > "$dir/odbc/odbcinst.ini"; : > "$dir/odbc/odbc.ini"
  export ODBCSYSINI="$dir/odbc" ODBCINSTINI=odbcinst.ini ODBCINI="$dir/odbc/odbc.ini"
  cat > "$dir/odbc/drivers.tmpl" <<TMPL
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$(ls /usr/lib/*/odbc/psqlodbcw.so | head -1)
Setup=

[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so | head -1)
Setup=$(ls /usr/lib/*/odbc/libsqlite3odbc.so | head -1)
TMPL
  odbcinst -i -d -f "$dir/odbc/drivers.tmpl" >/dev/null
  cat > "$dir/odbc/dsn.tmpl" <<TMPL
[harvelo_pg]
Driver=PostgreSQL Unicode
Servername=${HARVELO_TEST_PG_HOST}
Port=${HARVELO_TEST_PG_PORT}
Database=${HARVELO_TEST_PG_DATABASE}
Username=${HARVELO_TEST_PG_USER}
Password=${HARVELO_TEST_PG_PASSWORD}

[harvelo_sqlite]
Driver=SQLite3
Database=$dir/odbc/harvelo.sqlite
TMPL
  odbcinst -i -s -l -f "$dir/odbc/dsn.tmpl" >/dev/null
  # unixODBC writes system DSNs into \$ODBCSYSINI/odbc.ini
  export HARVELO_TEST_ODBC_PG_DSN=harvelo_pg HARVELO_TEST_ODBC_SQLITE_DSN=harvelo_sqlite
  export HARVELO_TEST_ODBC_SQLITE_FILE="$dir/odbc/harvelo.sqlite"
}

_services_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
_services_ldap_size_limit=50

services_start_slapd() {
  local dir=$1
  local port; port=$(_services_free_port)
  mkdir -p "$dir/ldap/db"
  cp "$_services_root/tests/fixtures/ldap/harvelo-test.schema" "$dir/ldap/"
  cat > "$dir/ldap/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/nis.schema
include /etc/ldap/schema/inetorgperson.schema
include $dir/ldap/harvelo-test.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile $dir/ldap/slapd.pid
argsfile $dir/ldap/slapd.args
database mdb
maxsize 1073741824
dbnosync
suffix "dc=harvelo,dc=test"
rootdn "cn=admin,dc=harvelo,dc=test"
rootpw harvelo-ldap-pw
directory $dir/ldap/db
index objectClass eq
access to attrs=userPassword by anonymous auth by * none
access to * by * read
# The reader may fetch only $_services_ldap_size_limit entries per search (the rootdn ignores limits), like a
# directory's page limit; a paged search returns every entry.
limits dn.exact="cn=reader,dc=harvelo,dc=test" size.soft=$_services_ldap_size_limit size.hard=$_services_ldap_size_limit size.prtotal=unlimited
CONF
  [ "$(id -u)" -eq 0 ] && chown -R openldap:openldap "$dir/ldap"
  if [ "$(id -u)" -eq 0 ]; then
    /usr/sbin/slapd -f "$dir/ldap/slapd.conf" -h "ldap://127.0.0.1:$port/" -u openldap -g openldap
  else
    /usr/sbin/slapd -f "$dir/ldap/slapd.conf" -h "ldap://127.0.0.1:$port/"
  fi
  local i
  for i in $(seq 1 100); do
    ldapsearch -x -H "ldap://127.0.0.1:$port/" -s base -b "" namingContexts >/dev/null 2>&1 && break
    sleep 0.1
  done
  export HARVELO_TEST_LDAP_URI="ldap://127.0.0.1:$port/" HARVELO_TEST_LDAP_BASE="dc=harvelo,dc=test"
  export HARVELO_TEST_LDAP_BIND_DN="cn=admin,dc=harvelo,dc=test" HARVELO_TEST_LDAP_PASSWORD=harvelo-ldap-pw
  export HARVELO_TEST_LDAP_READER_DN="cn=reader,dc=harvelo,dc=test" HARVELO_TEST_LDAP_READER_PASSWORD=harvelo-reader-pw
  export HARVELO_TEST_LDAP_SIZE_LIMIT=$_services_ldap_size_limit
  ldapadd -x -H "$HARVELO_TEST_LDAP_URI" -D "$HARVELO_TEST_LDAP_BIND_DN" -w "$HARVELO_TEST_LDAP_PASSWORD" >/dev/null <<LDIF
dn: dc=harvelo,dc=test
objectClass: dcObject
objectClass: organization
o: Harvelo Test
dc: harvelo

dn: cn=reader,dc=harvelo,dc=test
objectClass: organizationalRole
objectClass: simpleSecurityObject
cn: reader
userPassword: $HARVELO_TEST_LDAP_READER_PASSWORD
LDIF
}

services_start() {
  local dir=$1
  mkdir -p "$dir"; chmod 755 "$dir"
  services_start_postgres "$dir"
  services_register_odbc "$dir"
  services_start_slapd "$dir"
  env | grep -E '^(HARVELO_TEST_|ODBCSYSINI=|ODBCINSTINI=|ODBCINI=|PGHOST=|PGPORT=|PGUSER=|PGPASSWORD=|PGDATABASE=)' \
    | sed "s/^\([^=]*\)=\(.*\)$/export \1='\2'/" > "$dir/env.sh"
}

# Stops what services_start started in DIR; runs under `set -e` too (from an EXIT trap), so no step may fail.
services_stop() {
  local dir=$1
  if [ -f "$dir/ldap/slapd.pid" ]; then
    local pid; pid=$(cat "$dir/ldap/slapd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -f "$dir/pg/bindir" ] && [ -d "$dir/pg/data" ]; then
    _services_as postgres "$(cat "$dir/pg/bindir")/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  return 0
}
