/*
 * Turns an ADsPath search base into the host, port, TLS flag and base DN the connection needs.
 * ParseAdsPath takes the default port from the scheme, splits the server part from the DN,
 * unescapes the DN and, when no server is named, takes the host from the DN's DC components.
 * serverUri rebuilds the address for the client library from these fields.
 */
#include "platform/directory/ads_path.h"

#include <charconv>

#include "common/text/ascii_case.h"
#include "platform/directory/directory_error.h"

namespace harvelo::directory {
namespace {

// All parse errors pass through here, so each message names the path as written.
[[noreturn]] void badPath(std::string_view path, const std::string& why) {
  throw DirectoryError("The search base '" + std::string(path) + "' is no ADsPath: " + why);
}

// DC=example,DC=com -> example.com; "" when the DN has no DC component.
std::string domainOfDn(std::string_view dn) {
  std::string domain;
  std::size_t pos = 0;
  // Commas preceded by a backslash belong to the value, and leading spaces are trimmed: "CN=Users,
  // DC=example,DC=com" gives "example.com". A bare "DC=" adds nothing, because the part must be
  // longer than 3 characters.
  while (pos <= dn.size()) {
    std::size_t end = dn.find(',', pos);
    while (end != std::string_view::npos && end > 0 && dn[end - 1] == '\\') end = dn.find(',', end + 1);
    if (end == std::string_view::npos) end = dn.size();
    std::string_view part = dn.substr(pos, end - pos);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.size() > 3 && text::equalsIgnoringAsciiCase(part.substr(0, 3), "dc=")) {
      if (!domain.empty()) domain += '.';
      domain += part.substr(3);
    }
    pos = end + 1;
  }
  return domain;
}

std::string unescapeSlashes(std::string_view dn) {
  std::string out;
  out.reserve(dn.size());
  for (std::size_t i = 0; i < dn.size(); ++i) {
    // Only the "\/" escape is removed; other backslash escapes are left for the server.
    if (dn[i] == '\\' && i + 1 < dn.size() && dn[i + 1] == '/') continue;
    out += dn[i];
  }
  return out;
}

}  // namespace

std::string AdsPath::serverUri() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string(tls ? "ldaps://" : "ldap://") + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

AdsPath ParseAdsPath(std::string_view path) {
  const std::size_t marker = path.find("://");
  if (marker == std::string_view::npos) badPath(path, "it must begin with LDAP://, GC:// or LDAPS://");
  const std::string scheme = text::asciiUpper(path.substr(0, marker));
  AdsPath result;
  if (scheme == "LDAP") {
    result.port = 389;
  } else if (scheme == "GC") {
    result.port = 3268;
    result.globalCatalog = true;
  } else if (scheme == "LDAPS") {
    result.port = 636;
    result.tls = true;
  } else {
    badPath(path, "it must begin with LDAP://, GC:// or LDAPS://");
  }
  std::string_view rest = path.substr(marker + 3);

  // The first part names a server unless it is already the DN (serverless binding).
  std::size_t slash = std::string_view::npos;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A backslash skips the next character, so "\/" does not end the first part.
    if (rest[i] == '\\') {
      ++i;
    } else if (rest[i] == '/') {
      slash = i;
      break;
    }
  }
  std::string_view server = rest.substr(0, slash);
  std::string_view dn = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  // An "=" means the first part is already a DN (serverless binding). The whole rest, slashes
  // included, becomes the DN.
  if (server.find('=') != std::string_view::npos) {
    dn = rest;
    server = {};
  }
  result.baseDn = unescapeSlashes(dn);

  if (server.empty()) {
    result.host = domainOfDn(result.baseDn);
    if (result.host.empty()) badPath(path, "it names no server and its DN no domain (DC=...)");
    return result;
  }
  std::string_view host = server;
  std::string_view port;
  if (server.front() == '[') {
    const std::size_t close = server.find(']');
    if (close == std::string_view::npos) badPath(path, "the IPv6 address has no closing bracket");
    host = server.substr(1, close - 1);
    std::string_view after = server.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') badPath(path, "unexpected text after the IPv6 address");
      port = after.substr(1);
    }
  } else if (const std::size_t colon = server.rfind(':'); colon != std::string_view::npos) {
    host = server.substr(0, colon);
    port = server.substr(colon + 1);
  }
  if (host.empty()) badPath(path, "the server name is empty");
  result.host = std::string(host);
  // A trailing colon with no digits still enters here. from_chars then fails on the empty text and
  // the path is rejected.
  if (!port.empty() || server.back() == ':') {
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
      badPath(path, "the port must be a number from 1 to 65535");
    }
    result.port = number;
    if (number == 636 || number == 3269) result.tls = true;
  }
  return result;
}

}  // namespace harvelo::directory
