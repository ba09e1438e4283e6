#pragma once
// Certificates made when a test runs (never kept in the source tree): a certificate authority of its own and a
// server certificate it signed for 127.0.0.1 and localhost, as PEM files in a temporary folder. Made with the
// openssl command.
#include <filesystem>

#include "temp_dir.h"

namespace harvelo::test {

class TestCertificates {
 public:
  TestCertificates();

  std::filesystem::path authority() const { return dir_ / "ca.pem"; }
  std::filesystem::path serverCertificate() const { return dir_ / "server.pem"; }
  std::filesystem::path serverKey() const { return dir_ / "server.key"; }

  // Makes libldap of this process trust only this authority for the connections it opens from now on.
  void trustForLdap() const;

 private:
  TempDir dir_;
};

}  // namespace harvelo::test
