#pragma once
// How a PostgreSQL connection connects: key/value parameters, never a pasted connection string. Plain
// values without the client library, so that job settings can hold them.
#include <string>

namespace harvelo::db {

struct PgConnectionSettings {
  std::string host;
  std::string port;  // empty: the libpq default
  std::string user;
  std::string password;  // never logged or shown
  std::string database;
  int connectTimeoutSeconds = 15;
  std::string sslMode = "prefer";
  std::string applicationName = "harvelo";

  bool operator==(const PgConnectionSettings&) const = default;
};

}  // namespace harvelo::db
