// Protected connections against a slapd of the test's own with certificates made for the run: LDAPS paths speak
// TLS from the first byte, a server that refuses a login on a plain connection gets StartTLS and the login
// again, and a certificate from an authority the machine does not trust ends the statement with an error.
#include <gtest/gtest.h>

#include <ldap.h>

#include <memory>
#include <string>

#include "ldap_test_directory.h"
#include "platform/directory/directory_connection.h"
#include "platform/directory/directory_error.h"
#include "private_slapd.h"
#include "test_certificates.h"

namespace harvelo::directory {
namespace {

using test::LdapTestDirectory;
using test::PrivateSlapd;
using test::TestCertificates;

// "ldaps://127.0.0.1:1234/" -> "127.0.0.1:1234"
std::string hostAndPort(std::string uri) {
  // Drops the scheme and any trailing slashes, so the statements below can rebuild the path with
  // their own prefix and the base DN.
  uri = uri.substr(uri.find("://") + 3);
  while (!uri.empty() && uri.back() == '/') uri.pop_back();
  return uri;
}

// Each test trusts the run's certificates for LDAP before starting the private server, adds one
// person under it, and logs in as that server's admin.
class DirectoryTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates.trustForLdap();
    slapd = std::make_unique<PrivateSlapd>(certificates);
    directory = std::make_unique<LdapTestDirectory>(slapd->server());
    directory->addPerson("Anna", {{"displayName", {"Anna Berg"}}});
    connection.setLogin(slapd->server().adminDn, slapd->server().adminPassword);
  }

  // Uses the server's uri with an LDAPS prefix; plainStatement uses plainUri with an LDAP prefix,
  // and otherwise the two are the same.
  std::string ldapsStatement() const {
    return "select displayName from 'LDAPS://" + hostAndPort(slapd->server().uri) + "/" + directory->baseDn() +
           "' where objectCategory = 'person'";
  }
  std::string plainStatement() const {
    return "select displayName from 'LDAP://" + hostAndPort(slapd->plainUri()) + "/" + directory->baseDn() +
           "' where objectCategory = 'person'";
  }

  TestCertificates certificates;
  std::unique_ptr<PrivateSlapd> slapd;
  std::unique_ptr<LdapTestDirectory> directory;
  DirectoryConnection connection;
};

TEST_F(DirectoryTlsTest, LdapsPathsReadOverTls) {
  const auto records = connection.execute(ldapsStatement(), 100);
  ASSERT_EQ(records->recordCount(), 1u);
  EXPECT_EQ(records->value("displayname").text(), "Anna Berg");
}

TEST_F(DirectoryTlsTest, ALoginRefusedOnAPlainConnectionIsRepeatedAfterStartTls) {
  // the server refuses the login while the connection is not protected
  LDAP* raw = nullptr;
  // Binds directly through the LDAP C API to show that the server answers
  // LDAP_CONFIDENTIALITY_REQUIRED on a plain connection. The later success can then only come from
  // DirectoryConnection starting TLS and logging in again.
  ASSERT_EQ(ldap_initialize(&raw, slapd->plainUri().c_str()), LDAP_SUCCESS);
  // Unbinds the raw handle however the assertions below turn out.
  std::unique_ptr<LDAP, int (*)(LDAP*)> plain(raw, [](LDAP* h) { return ldap_unbind_ext_s(h, nullptr, nullptr); });
  const int version = LDAP_VERSION3;
  ldap_set_option(raw, LDAP_OPT_PROTOCOL_VERSION, &version);
  std::string password = slapd->server().adminPassword;
  // berval only holds a length and a pointer, so password must stay alive until the bind returns.
  berval credentials{password.size(), password.data()};
  EXPECT_EQ(ldap_sasl_bind_s(raw, slapd->server().adminDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                             nullptr),
            LDAP_CONFIDENTIALITY_REQUIRED);

  const auto records = connection.execute(plainStatement(), 100);
  ASSERT_EQ(records->recordCount(), 1u);
  EXPECT_EQ(records->value("displayName").text(), "Anna Berg");
}

// Trusting stranger's authority is expected to leave the server's own certificate untrusted. Both
// routes must fail with a message that names the route and the certificate advice, gives no
// generic code text, and does not contain the password.
TEST_F(DirectoryTlsTest, ACertificateOfAnUntrustedAuthorityIsRefused) {
  TestCertificates stranger;
  stranger.trustForLdap();
  struct Case {
    std::string statement;
    std::string says;
  };
  for (const Case& c : {Case{ldapsStatement(), "Cannot reach the directory server ldaps://"},
                        Case{plainStatement(), "asks for TLS, which could not be started"}}) {
    SCOPED_TRACE(c.statement);
    DirectoryConnection refused;
    refused.setLogin(slapd->server().adminDn, slapd->server().adminPassword);
    try {
      refused.execute(c.statement, 100);
      ADD_FAILURE() << "read from a server whose certificate nobody trusts";
    } catch (const DirectoryError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_NE(message.find("check that its TLS certificate comes from an authority this machine trusts"),
                std::string::npos)
          << message;
      EXPECT_EQ(message.find("unknown error code"), std::string::npos) << message;
      EXPECT_EQ(message.find(slapd->server().adminPassword), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace harvelo::directory
