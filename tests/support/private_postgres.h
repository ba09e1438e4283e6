#pragma once
// A PostgreSQL cluster of one test's own, for tests that kill the server while a program works on it (the
// shared test server must stay up for the other tests): initdb into a temporary folder, started on a free
// loopback port with password-less logins and the roles the phone-book tables are granted to, killed or
// stopped by the test, stopped and removed at the end.
// Run as root, the cluster belongs to the user postgres, as the packaged server's does.
#include <string>

#include "pg_test_database.h"
#include "temp_dir.h"

namespace harvelo::test {

class PrivatePostgres {
 public:
  // Creates and starts the cluster; throws with initdb's or the server's output when that fails.
  PrivatePostgres();
  ~PrivatePostgres();
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  // Settings of the superuser postgres in the database postgres (any password is accepted).
  const PgSettings& settings() const { return settings_; }

  // Ends the server and every one of its processes at once (SIGKILL), as a crash or a pulled plug would;
  // waits until they are gone.
  void kill();
  // Stops the server as an administrator would (fast shutdown): every session is ended with SQLSTATE 57P01
  // ("terminating connection due to administrator command"); waits until the server is down.
  void stop();
  // Starts the server again on its folder (after kill: with crash recovery).
  void start();

 private:
  void runAsOwner(const std::string& command) const;

  TempDir dir_;
  std::string bin_;
  PgSettings settings_;
  bool running_ = false;
};

}  // namespace harvelo::test
