#pragma once
// Connection settings for the per-test database of the private PostgreSQL server.
#include "db/postgres/pg_connection.h"
#include "pg_test_database.h"

namespace harvelo::test {

inline db::PgConnectionSettings pgSettingsOf(const PgSettings& s) {
  db::PgConnectionSettings out;
  out.host = s.host;
  out.port = s.port;
  out.user = s.user;
  out.password = s.password;
  out.database = s.database;
  return out;
}

inline db::PgConnectionSettings pgSettingsOf(const PgTestDatabase& database) {
  return pgSettingsOf(database.settings());
}

}  // namespace harvelo::test
