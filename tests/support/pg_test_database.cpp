#include "pg_test_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include "test_env.h"

namespace harvelo::test {
namespace {

using ConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

ConnPtr connect(const PgSettings& s) {
  const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
  const char* values[] = {s.host.c_str(), s.port.c_str(), s.user.c_str(), s.password.c_str(),
                          s.database.c_str(), "15", nullptr};
  ConnPtr conn(PQconnectdbParams(keys, values, 0), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw std::runtime_error(std::string("test database connection failed: ") + PQerrorMessage(conn.get()));
  return conn;
}

ResultPtr run(PGconn* conn, const std::string& sql) {
  ResultPtr r(PQexec(conn, sql.c_str()), &PQclear);
  auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error("test SQL failed: " + sql + ": " + PQerrorMessage(conn));
  return r;
}

}  // namespace

PgSettings PgSettings::fromEnvironment() {
  PgSettings s;
  s.host = envValue("HARVELO_TEST_PG_HOST").value_or("127.0.0.1");
  s.port = envValue("HARVELO_TEST_PG_PORT").value_or("5432");
  s.user = envValue("HARVELO_TEST_PG_USER").value_or("postgres");
  s.password = envValue("HARVELO_TEST_PG_PASSWORD").value_or("");
  s.database = envValue("HARVELO_TEST_PG_DATABASE").value_or("postgres");
  return s;
}

PgTestDatabase::PgTestDatabase(const std::string& encoding) : PgTestDatabase(PgSettings::fromEnvironment(), encoding) {}

PgTestDatabase::PgTestDatabase(PgSettings admin, const std::string& encoding) : admin_(std::move(admin)) {
  static std::atomic<int> counter{0};
  settings_ = admin_;
  settings_.database = "harvelo_t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  auto conn = connect(admin_);
  run(conn.get(), "DROP DATABASE IF EXISTS " + settings_.database);
  const std::string locale = encoding == "UTF8" ? "" : " LC_COLLATE 'C' LC_CTYPE 'C'";
  run(conn.get(), "CREATE DATABASE " + settings_.database + " ENCODING '" + encoding + "'" + locale +
                      " TEMPLATE template0");
}

PgTestDatabase::~PgTestDatabase() {
  try {
    auto conn = connect(admin_);
    run(conn.get(), "DROP DATABASE IF EXISTS " + settings_.database + " WITH (FORCE)");
  } catch (...) {
  }
}

void PgTestDatabase::exec(const std::string& sql) const {
  auto conn = connect(settings_);
  run(conn.get(), sql);
}

std::string PgTestDatabase::scalar(const std::string& sql) const {
  auto conn = connect(settings_);
  auto r = run(conn.get(), sql);
  if (PQntuples(r.get()) == 0) return "";
  if (PQgetisnull(r.get(), 0, 0)) return "<NULL>";
  return PQgetvalue(r.get(), 0, 0);
}

}  // namespace harvelo::test
