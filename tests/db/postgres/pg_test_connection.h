#pragma once
// Connection settings for the per-test database of the private PostgreSQL server, and a fixture base that
// gives each test a fresh database and a connection to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/postgres/pg_connection.h"
#include "pg_test_database.h"
#include "test_env.h"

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

// Skips (fails under CI) without the private server. A derived SetUp calls this one first and returns when
// IsSkipped() or HasFatalFailure().
class PgDatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    database_ = std::make_unique<PgTestDatabase>();
    connection_ = std::make_unique<db::PgConnection>(pgSettingsOf(*database_));
  }
  std::string scalar(const std::string& sql) { return database_->scalar(sql); }

  std::unique_ptr<PgTestDatabase> database_;
  std::unique_ptr<db::PgConnection> connection_;
};

}  // namespace harvelo::test
