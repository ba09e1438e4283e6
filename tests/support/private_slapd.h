#pragma once
// A slapd of one test's own, for tests that stop the directory while the program reads it or that need TLS:
// started from a temporary folder with the test schema on a free loopback port, stopped (or killed) by the test
// or at the end. With certificates it speaks TLS: ldaps on one port, and StartTLS on a plain port that refuses a login with a
// password until the connection is protected.
#include <string>

#include "ldap_test_directory.h"
#include "temp_dir.h"

namespace harvelo::test {

class TestCertificates;

class PrivateSlapd {
 public:
  PrivateSlapd();
  // Speaks TLS with the server certificate; the process must trust the certificates' authority already
  // (TestCertificates::trustForLdap), since the set-up goes through ldaps.
  explicit PrivateSlapd(const TestCertificates& tls);
  ~PrivateSlapd();
  PrivateSlapd(const PrivateSlapd&) = delete;
  PrivateSlapd& operator=(const PrivateSlapd&) = delete;

  // Suffix dc=private,dc=test, administrator cn=admin,dc=private,dc=test. With TLS the uri is the ldaps one.
  LdapServer server() const { return server_; }
  // With TLS: "ldap://127.0.0.1:<port>/", the plain port that asks for StartTLS before a login.
  const std::string& plainUri() const { return plainUri_; }

  // Ends the server at once (SIGKILL), as a crash or a pulled cable would; waits until it is gone.
  void kill();
  bool running() const { return pid_ > 0; }

 private:
  void start(const TestCertificates* tls);

  TempDir dir_;
  LdapServer server_;
  std::string plainUri_;
  int pid_ = 0;
};

}  // namespace harvelo::test
