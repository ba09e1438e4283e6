#pragma once
// The search base of a directory statement, written as an ADsPath: "LDAP://host[:port]/DN" (port 389),
// "GC://host[:port]/DN" (the global catalogue, port 3268), or "LDAPS://host[:port]/DN" (TLS from the first
// byte, port 636; port 636 and 3269 after LDAP:// or GC:// mean TLS as well). A host may be an IPv6 address in
// brackets. Without a host ("LDAP://DC=example,DC=com/..." or "LDAP://CN=Users,DC=example,DC=com") the server
// is the DNS domain named by the DN's DC components (example.com), as a domain's name finds its directory
// servers. A "/" inside the DN is written "\/".
#include <string>
#include <string_view>

namespace harvelo::directory {

struct AdsPath {
  std::string host;
  int port = 389;
  bool tls = false;          // TLS from the start (ldaps)
  bool globalCatalog = false;
  std::string baseDn;        // may be empty: the whole server from its root

  // "ldap://host:port" or "ldaps://host:port" for the client library.
  std::string serverUri() const;
};

// Throws DirectoryError naming the path when it is not one of the forms above.
AdsPath ParseAdsPath(std::string_view path);

}  // namespace harvelo::directory
