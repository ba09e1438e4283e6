#pragma once
// A database of its own for one test on the private PostgreSQL server, so that tests run in parallel.
#include <string>

namespace harvelo::test {

struct PgSettings {
  std::string host, port, user, password, database;
  // Read from HARVELO_TEST_PG_*; call HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT") before.
  static PgSettings fromEnvironment();
};

class PgTestDatabase {
 public:
  // Creates a new, empty database owned by the superuser of the test server, in UTF-8 or the encoding
  // given (with the C locale).
  explicit PgTestDatabase(const std::string& encoding = "UTF8");
  // The same on another server, whose superuser connects with `admin`.
  PgTestDatabase(PgSettings admin, const std::string& encoding);
  ~PgTestDatabase();
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;

  // Settings that connect to the new database.
  const PgSettings& settings() const { return settings_; }
  const std::string& name() const { return settings_.database; }

  // Runs SQL (one or more statements) in the new database; throws with the server's message on failure.
  void exec(const std::string& sql) const;
  // First column of the first row of a query, or "" when there is no row; "<NULL>" for NULL.
  std::string scalar(const std::string& sql) const;

 private:
  PgSettings admin_;
  PgSettings settings_;
};

}  // namespace harvelo::test
