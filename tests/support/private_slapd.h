#pragma once
// A slapd of one test's own, for tests that stop the directory while the program reads it: started from a
// temporary folder with the test schema on a free loopback port, stopped (or killed) by the test or at the end.
#include <string>

#include "ldap_test_directory.h"
#include "temp_dir.h"

namespace harvelo::test {

class PrivateSlapd {
 public:
  PrivateSlapd();
  ~PrivateSlapd();
  PrivateSlapd(const PrivateSlapd&) = delete;
  PrivateSlapd& operator=(const PrivateSlapd&) = delete;

  // Suffix dc=private,dc=test, administrator cn=admin,dc=private,dc=test.
  LdapServer server() const { return server_; }

  // Ends the server at once (SIGKILL), as a crash or a pulled cable would; waits until it is gone.
  void kill();
  bool running() const { return pid_ > 0; }

 private:
  TempDir dir_;
  LdapServer server_;
  int pid_ = 0;
};

}  // namespace harvelo::test
