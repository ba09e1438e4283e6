#pragma once
// One connection to a directory server over libldap: connected and bound on construction (simple bind with the
// user and password, anonymous without a user; TLS from the start for ldaps, StartTLS when the server asks for
// confidentiality), searched page by page, unbound on destruction.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/directory/directory_entry.h"

struct ldap;

namespace harvelo::directory {

struct DirectoryTimeouts {
  std::chrono::milliseconds connect{15000};  // establishing the connection
  std::chrono::milliseconds answer{120000};  // waiting for one answer (bind, page of a search)
};

class LdapSession {
 public:
  // uri: "ldap://host:port" or "ldaps://host:port". Throws DirectoryError when the server cannot be reached or
  // refuses the login.
  LdapSession(const std::string& uri, const std::string& user, const std::string& password,
              const DirectoryTimeouts& timeouts);
  ~LdapSession();
  LdapSession(const LdapSession&) = delete;
  LdapSession& operator=(const LdapSession&) = delete;

  // Subtree search below baseDn, read page by page (the paged-results control with pageSize entries per page)
  // until the server has sent everything. Attributes match the selected names without regard to case (options
  // such as ";binary" ignored). Throws DirectoryError when any page fails: a search is complete or it is an
  // error.
  std::vector<DirectoryEntry> search(const std::string& baseDn, const std::string& filter,
                                     const std::vector<std::string>& attributes, int pageSize);

  // False once an operation failed in a way that leaves the connection unusable (server gone, timeout).
  bool usable() const { return usable_; }

  const std::string& uri() const { return uri_; }

 private:
  struct LdapDeleter {
    void operator()(::ldap* handle) const;
  };
  std::unique_ptr<::ldap, LdapDeleter> handle_;
  std::string uri_;
  DirectoryTimeouts timeouts_;
  bool usable_ = true;
  bool tls_ = false;  // ldaps, or StartTLS asked for

  [[noreturn]] void fail(const std::string& what, int code);
  void bind(const std::string& user, const std::string& password);
};

}  // namespace harvelo::directory
