#include "ldap_test_directory.h"

#include <ldap.h>

#include <random>
#include <stdexcept>

#include "test_env.h"

namespace harvelo::test {
namespace {

std::string env(const char* name) {
  auto value = envValue(name);
  if (!value) throw std::runtime_error(std::string(name) + " is not set");
  return *value;
}

std::string escapeRdnValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' || c == '=' ||
        (i == 0 && (c == '#' || c == ' ')) || (i + 1 == value.size() && c == ' ')) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

}  // namespace

LdapServer LdapServer::fromEnvironment() {
  return {env("HARVELO_TEST_LDAP_URI"), env("HARVELO_TEST_LDAP_BIND_DN"), env("HARVELO_TEST_LDAP_PASSWORD"),
          env("HARVELO_TEST_LDAP_BASE")};
}

std::string LdapTestDirectory::readerDn() { return env("HARVELO_TEST_LDAP_READER_DN"); }
std::string LdapTestDirectory::readerPassword() { return env("HARVELO_TEST_LDAP_READER_PASSWORD"); }
int LdapTestDirectory::sizeLimit() { return std::stoi(env("HARVELO_TEST_LDAP_SIZE_LIMIT")); }

namespace {

LDAP* bindAsAdmin(const LdapServer& server) {
  LDAP* handle = nullptr;
  if (ldap_initialize(&handle, server.uri.c_str()) != LDAP_SUCCESS) throw std::runtime_error("ldap_initialize failed");
  const int version = LDAP_VERSION3;
  ldap_set_option(handle, LDAP_OPT_PROTOCOL_VERSION, &version);
  std::string password = server.adminPassword;
  berval credentials{password.size(), password.data()};
  const int rc =
      ldap_sasl_bind_s(handle, server.adminDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
  if (rc != LDAP_SUCCESS) {
    ldap_unbind_ext_s(handle, nullptr, nullptr);
    throw std::runtime_error(std::string("test directory bind: ") + ldap_err2string(rc));
  }
  return handle;
}

}  // namespace

void LdapTestDirectory::addSuffixEntry(const LdapServer& server) {
  LDAP* handle = bindAsAdmin(server);
  const std::string dc = server.base.substr(3, server.base.find(',') - 3);
  char* objectClasses[] = {const_cast<char*>("dcObject"), const_cast<char*>("organization"), nullptr};
  char* dcValues[] = {const_cast<char*>(dc.c_str()), nullptr};
  char* oValues[] = {const_cast<char*>("Harvelo Test"), nullptr};
  LDAPMod objectClass{LDAP_MOD_ADD, const_cast<char*>("objectClass"), {objectClasses}};
  LDAPMod dcMod{LDAP_MOD_ADD, const_cast<char*>("dc"), {dcValues}};
  LDAPMod oMod{LDAP_MOD_ADD, const_cast<char*>("o"), {oValues}};
  LDAPMod* mods[] = {&objectClass, &dcMod, &oMod, nullptr};
  const int rc = ldap_add_ext_s(handle, server.base.c_str(), mods, nullptr, nullptr);
  ldap_unbind_ext_s(handle, nullptr, nullptr);
  if (rc != LDAP_SUCCESS) throw std::runtime_error("adding " + server.base + ": " + ldap_err2string(rc));
}

LdapTestDirectory::LdapTestDirectory(LdapServer server) : server_(std::move(server)) {
  handle_ = bindAsAdmin(server_);
  std::random_device random;
  const std::string unit = "t" + std::to_string(random()) + std::to_string(random() % 10000);
  baseDn_ = "ou=" + unit + "," + server_.base;
  add(baseDn_, {{"objectClass", {"organizationalUnit"}}, {"ou", {unit}}});
}

LdapTestDirectory::~LdapTestDirectory() {
  for (auto it = added_.rbegin(); it != added_.rend(); ++it) ldap_delete_ext_s(handle_, it->c_str(), nullptr, nullptr);
  ldap_unbind_ext_s(handle_, nullptr, nullptr);
}

std::string LdapTestDirectory::adsPath() const {
  std::string server = server_.uri;
  const std::size_t scheme = server.find("://");
  server = server.substr(scheme + 3);
  while (!server.empty() && server.back() == '/') server.pop_back();
  return "LDAP://" + server + "/" + baseDn_;
}

std::string LdapTestDirectory::addPerson(const std::string& cn, LdapAttributes attributes) {
  const std::string dn = "cn=" + escapeRdnValue(cn) + "," + baseDn_;
  attributes["objectClass"] = {"inetOrgPerson", "harveloDirectoryUser"};
  attributes["cn"] = {cn};
  if (!attributes.contains("sn")) attributes["sn"] = {"-"};
  if (!attributes.contains("objectCategory")) attributes["objectCategory"] = {"person"};
  add(dn, attributes);
  return dn;
}

void LdapTestDirectory::add(const std::string& dn, const LdapAttributes& attributes) {
  std::vector<LDAPMod> mods(attributes.size());
  std::vector<LDAPMod*> modPointers;
  std::vector<std::vector<berval>> values(attributes.size());
  std::vector<std::vector<berval*>> valuePointers(attributes.size());
  std::size_t i = 0;
  for (const auto& [name, list] : attributes) {
    for (const auto& v : list) values[i].push_back(berval{v.size(), const_cast<char*>(v.data())});
    for (auto& v : values[i]) valuePointers[i].push_back(&v);
    valuePointers[i].push_back(nullptr);
    mods[i].mod_op = LDAP_MOD_ADD | LDAP_MOD_BVALUES;
    mods[i].mod_type = const_cast<char*>(name.c_str());
    mods[i].mod_bvalues = valuePointers[i].data();
    modPointers.push_back(&mods[i]);
    ++i;
  }
  modPointers.push_back(nullptr);
  const int rc = ldap_add_ext_s(handle_, dn.c_str(), modPointers.data(), nullptr, nullptr);
  if (rc != LDAP_SUCCESS) throw std::runtime_error("adding " + dn + ": " + ldap_err2string(rc));
  added_.push_back(dn);
}

void LdapTestDirectory::remove(const std::string& dn) {
  const int rc = ldap_delete_ext_s(handle_, dn.c_str(), nullptr, nullptr);
  if (rc != LDAP_SUCCESS) throw std::runtime_error("deleting " + dn + ": " + ldap_err2string(rc));
  std::erase(added_, dn);
}

}  // namespace harvelo::test
