#include "private_slapd.h"

#include <ldap.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "free_port.h"
#include "process_table.h"
#include "test_certificates.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

bool answers(const std::string& uri) {
  LDAP* handle = nullptr;
  if (ldap_initialize(&handle, uri.c_str()) != LDAP_SUCCESS) return false;
  const int version = LDAP_VERSION3;
  ldap_set_option(handle, LDAP_OPT_PROTOCOL_VERSION, &version);
  berval anonymous{0, nullptr};
  const int rc = ldap_sasl_bind_s(handle, nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
  ldap_unbind_ext_s(handle, nullptr, nullptr);
  return rc == LDAP_SUCCESS;
}

}  // namespace

PrivateSlapd::PrivateSlapd() { start(nullptr); }

PrivateSlapd::PrivateSlapd(const TestCertificates& tls) { start(&tls); }

void PrivateSlapd::start(const TestCertificates* tls) {
  const std::string port = std::to_string(freeLoopbackPort());
  server_ = {"ldap://127.0.0.1:" + port + "/", "cn=admin,dc=private,dc=test", "private-pw", "dc=private,dc=test"};
  std::string listen = server_.uri;
  if (tls != nullptr) {
    plainUri_ = server_.uri;
    server_.uri = "ldaps://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/";
    listen += " " + server_.uri;
  }
  std::filesystem::create_directories(dir_ / "db");
  std::filesystem::copy_file(fixturePath("ldap/harvelo-test.schema"), dir_ / "harvelo-test.schema");
  std::ofstream conf(dir_ / "slapd.conf");
  conf << "include /etc/ldap/schema/core.schema\n"
          "include /etc/ldap/schema/cosine.schema\n"
          "include /etc/ldap/schema/nis.schema\n"
          "include /etc/ldap/schema/inetorgperson.schema\n"
          "include " << (dir_ / "harvelo-test.schema").string() << "\n"
       << "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
       << "pidfile " << (dir_ / "slapd.pid").string() << "\n";
  if (tls != nullptr) {
    // A login with a password needs a protected connection (a security strength above none).
    conf << "TLSCACertificateFile " << tls->authority().string() << "\n"
         << "TLSCertificateFile " << tls->serverCertificate().string() << "\n"
         << "TLSCertificateKeyFile " << tls->serverKey().string() << "\n"
         << "security simple_bind=64\n";
  }
  conf << "database mdb\nmaxsize 104857600\n"
       << "suffix \"" << server_.base << "\"\nrootdn \"" << server_.adminDn << "\"\n"
       << "rootpw " << server_.adminPassword << "\n"
       << "directory " << (dir_ / "db").string() << "\n";
  conf.close();
  const std::string command = "/usr/sbin/slapd -f '" + (dir_ / "slapd.conf").string() + "' -h '" + listen + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("slapd did not start: " + command);
  for (int i = 0; i < 100 && pid_ == 0; ++i) {
    std::ifstream pidFile(dir_ / "slapd.pid");
    if (!(pidFile >> pid_)) pid_ = 0;
    if (pid_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (pid_ == 0) throw std::runtime_error("slapd wrote no pid file");
  for (int i = 0; i < 250 && !answers(server_.uri); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  LdapTestDirectory::addSuffixEntry(server_);
}

PrivateSlapd::~PrivateSlapd() { kill(); }

void PrivateSlapd::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  for (int i = 0; i < 250 && processRunning(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pid_ = 0;
}

}  // namespace harvelo::test
