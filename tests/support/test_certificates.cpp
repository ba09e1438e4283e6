#include "test_certificates.h"

#include <ldap.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace harvelo::test {
namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("making the test certificates failed: " + command);
  }
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

TestCertificates::TestCertificates() {
  const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  run("openssl req -x509 " + key + " -days 2 -subj '/CN=Harvelo Test Authority' -keyout " +
      quoted(dir_ / "ca.key") + " -out " + quoted(authority()));
  run("openssl req " + key + " -subj '/CN=127.0.0.1' -keyout " + quoted(serverKey()) + " -out " +
      quoted(dir_ / "server.csr"));
  std::ofstream(dir_ / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  run("openssl x509 -req -days 2 -in " + quoted(dir_ / "server.csr") + " -CA " + quoted(authority()) + " -CAkey " +
      quoted(dir_ / "ca.key") + " -CAcreateserial -extfile " + quoted(dir_ / "server.ext") + " -out " +
      quoted(serverCertificate()));
}

void TestCertificates::trustForLdap() const {
  const std::string file = authority().string();
  const int demand = LDAP_OPT_X_TLS_DEMAND;
  const int fresh = 0;
  if (ldap_set_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, file.c_str()) != LDAP_OPT_SUCCESS ||
      ldap_set_option(nullptr, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) != LDAP_OPT_SUCCESS ||
      ldap_set_option(nullptr, LDAP_OPT_X_TLS_NEWCTX, &fresh) != LDAP_OPT_SUCCESS) {
    throw std::runtime_error("libldap does not take the test authority " + file);
  }
}

}  // namespace harvelo::test
