#pragma once
// A subtree of its own for one test on a slapd (by default the test services' one:
// ou=<unique>,<HARVELO_TEST_LDAP_BASE>), filled through the administrator's login and removed again at the end,
// so that tests run in parallel. Call HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI") before.
#include <map>
#include <string>
#include <vector>

struct ldap;

namespace harvelo::test {

// Attribute name -> values (bytes; binary values such as pictures allowed).
using LdapAttributes = std::map<std::string, std::vector<std::string>>;

// A directory server and its administrator.
struct LdapServer {
  std::string uri;  // ldap://127.0.0.1:<port>/
  std::string adminDn;
  std::string adminPassword;
  std::string base;  // the server's suffix
  // The test services' slapd (HARVELO_TEST_LDAP_*).
  static LdapServer fromEnvironment();
};

class LdapTestDirectory {
 public:
  explicit LdapTestDirectory(LdapServer server = LdapServer::fromEnvironment());
  ~LdapTestDirectory();
  LdapTestDirectory(const LdapTestDirectory&) = delete;
  LdapTestDirectory& operator=(const LdapTestDirectory&) = delete;

  // DN of the subtree, e.g. "ou=t1234abcd,dc=harvelo,dc=test".
  const std::string& baseDn() const { return baseDn_; }
  // "LDAP://127.0.0.1:<port>/<baseDn>"
  std::string adsPath() const;

  // Adds a person below the subtree: objectClass inetOrgPerson and harveloDirectoryUser, objectCategory
  // "person", cn as given (the RDN) and sn "-" unless given. Returns the DN.
  std::string addPerson(const std::string& cn, LdapAttributes attributes);
  // Adds any entry (full DN, attributes including objectClass).
  void add(const std::string& dn, const LdapAttributes& attributes);
  void remove(const std::string& dn);

  // The test services' slapd: its server, and its reader, who may fetch only sizeLimit() entries per search
  // without paging.
  static LdapServer server() { return LdapServer::fromEnvironment(); }
  static std::string readerDn();
  static std::string readerPassword();
  // Adds the server's suffix entry (a new, empty server).
  static void addSuffixEntry(const LdapServer& server);
  static int sizeLimit();

 private:
  LdapServer server_;
  ::ldap* handle_ = nullptr;
  std::string baseDn_;
  std::vector<std::string> added_;
};

}  // namespace harvelo::test
