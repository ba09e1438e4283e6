/*
 * Wraps one libldap connection. The constructor opens the handle, sets protocol version 3, turns
 * off referral chasing, applies the connect and answer timeouts, and binds. search repeats a
 * synchronous subtree search with the paged-results control, carrying the server's cookie from
 * each page to the next until none comes back. It collects each entry's values into the slots of
 * the selected attributes. Failures go through fail, which builds the message, marks the session
 * unusable for codes that break the connection, and throws DirectoryError; DirectoryConnection
 * reads usable() to decide whether to keep the session.
 */
#include "platform/directory/ldap_session.h"

#include <ldap.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "common/text/ascii_case.h"
#include "platform/directory/directory_error.h"

namespace harvelo::directory {
namespace {

timeval toTimeval(std::chrono::milliseconds duration) {
  timeval value{};
  // 2500 ms gives 2 s and 500000 µs.
  value.tv_sec = static_cast<time_t>(duration.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((duration.count() % 1000) * 1000);
  return value;
}

// Results after which the connection cannot be used again.
bool breaksConnection(int code) {
  // Other codes, such as a bad filter, leave the connection usable for further requests.
  return code == LDAP_SERVER_DOWN || code == LDAP_TIMEOUT || code == LDAP_CONNECT_ERROR || code == LDAP_LOCAL_ERROR ||
         code == LDAP_DECODING_ERROR || code == LDAP_ENCODING_ERROR;
}

struct MessageDeleter {
  void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using MessagePtr = std::unique_ptr<LDAPMessage, MessageDeleter>;

struct ControlsDeleter {
  void operator()(LDAPControl** controls) const { ldap_controls_free(controls); }
};
using ControlsPtr = std::unique_ptr<LDAPControl*, ControlsDeleter>;

struct ControlDeleter {
  void operator()(LDAPControl* control) const { ldap_control_free(control); }
};

struct BerDeleter {
  void operator()(BerElement* ber) const { ber_free(ber, 0); }
};

struct MemDeleter {
  void operator()(char* text) const { ldap_memfree(text); }
};
using LdapText = std::unique_ptr<char, MemDeleter>;

struct ValuesDeleter {
  void operator()(berval** values) const { ldap_value_free_len(values); }
};

// The attribute's name without options ("jpegPhoto;binary" -> "jpegPhoto"), lower-cased for lookups.
std::string attributeKey(std::string_view name) {
  const std::size_t semicolon = name.find(';');
  // Used for both requested and returned names, so a selected "jpegPhoto;binary" matches a
  // returned "jpegPhoto".
  return text::asciiLower(name.substr(0, semicolon));
}

}  // namespace

void LdapSession::LdapDeleter::operator()(::ldap* handle) const { ldap_unbind_ext_s(handle, nullptr, nullptr); }

LdapSession::LdapSession(const std::string& uri, const std::string& user, const std::string& password,
                         const DirectoryTimeouts& timeouts)
    : uri_(uri), timeouts_(timeouts), tls_(uri.starts_with("ldaps://")) {
  ::ldap* raw = nullptr;
  const int rc = ldap_initialize(&raw, uri.c_str());
  if (rc != LDAP_SUCCESS || raw == nullptr) {
    throw DirectoryError("Cannot use the directory server " + uri + ": " + ldap_err2string(rc));
  }
  // The handle is owned from here on, so if the bind below throws, the member's deleter still
  // unbinds it.
  handle_.reset(raw);
  const int version = LDAP_VERSION3;
  ldap_set_option(raw, LDAP_OPT_PROTOCOL_VERSION, &version);
  // The library does not follow referral results.
  ldap_set_option(raw, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  const timeval connect = toTimeval(timeouts.connect);
  ldap_set_option(raw, LDAP_OPT_NETWORK_TIMEOUT, &connect);
  const timeval answer = toTimeval(timeouts.answer);
  ldap_set_option(raw, LDAP_OPT_TIMEOUT, &answer);
  bind(user, password);
}

LdapSession::~LdapSession() = default;

void LdapSession::fail(const std::string& what, int code) {
  // The flag is set before the throw, so the caller can still check it after catching.
  if (breaksConnection(code)) usable_ = false;
  std::string message = what + ": " + ldap_err2string(code);
  char* diagnostic = nullptr;
  if (handle_ && ldap_get_option(handle_.get(), LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS &&
      diagnostic != nullptr) {
    // The diagnostic text is allocated by libldap and freed by LdapText when this block ends.
    LdapText owned(diagnostic);
    // libldap leaves "(unknown error code)" behind when a TLS handshake fails: no news to the reader.
    if (*diagnostic != '\0' && std::strcmp(diagnostic, "(unknown error code)") != 0) message += " (" + std::string(diagnostic) + ")";
  }
  // tls_ is also true after a StartTLS upgrade in bind, so the hint covers that case as well.
  if (tls_ && (code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR)) {
    // A certificate that is not trusted ends the connection with the same code as a server that is down.
    message += ". If the server runs, check that its TLS certificate comes from an authority this machine trusts "
               "(TLS_CACERT in /etc/ldap/ldap.conf) and names the server as the path writes it";
  }
  throw DirectoryError(message);
}

void LdapSession::bind(const std::string& user, const std::string& password) {
  // An anonymous login is a simple bind with no name and no password.
  berval credentials{};
  // The password is passed as a counted berval and never put into a text. An anonymous bind sends
  // a null name and empty credentials even when a password is set.
  credentials.bv_val = user.empty() ? nullptr : const_cast<char*>(password.data());
  credentials.bv_len = user.empty() ? 0 : password.size();
  const char* who = user.empty() ? nullptr : user.c_str();
  int rc = ldap_sasl_bind_s(handle_.get(), who, LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
  if ((rc == LDAP_CONFIDENTIALITY_REQUIRED || rc == LDAP_STRONG_AUTH_REQUIRED) && uri_.starts_with("ldap://")) {
    // The server wants the login protected: switch the connection to TLS and try once more.
    tls_ = true;
    const int tls = ldap_start_tls_s(handle_.get(), nullptr, nullptr);
    if (tls != LDAP_SUCCESS) fail("The directory server " + uri_ + " asks for TLS, which could not be started", tls);
    rc = ldap_sasl_bind_s(handle_.get(), who, LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
  }
  if (rc != LDAP_SUCCESS) {
    usable_ = false;
    // fail always throws, so the refused-login message is built only for codes that leave the
    // connection reachable.
    if (breaksConnection(rc)) fail("Cannot reach the directory server " + uri_, rc);
    const std::string login = user.empty() ? "an anonymous login" : "the login of " + user;
    fail("The directory server " + uri_ + " refused " + login, rc);
  }
}

std::vector<DirectoryEntry> LdapSession::search(const std::string& baseDn, const std::string& filter,
                                                const std::vector<std::string>& attributes, int pageSize) {
  std::vector<char*> attributeList;
  std::unordered_map<std::string, std::size_t> slotOf;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // The array points into the caller's strings, which outlive the search calls; libldap needs a
    // null-terminated list.
    attributeList.push_back(const_cast<char*>(attributes[i].c_str()));
    slotOf.emplace(attributeKey(attributes[i]), i);
  }
  attributeList.push_back(nullptr);

  std::vector<DirectoryEntry> entries;
  berval cookie{};
  std::string cookieBytes;
  timeval answer = toTimeval(timeouts_.answer);
  // The first round sends no cookie; each later round sends the one the previous page returned.
  do {
    LDAPControl* rawPage = nullptr;
    int rc = ldap_create_page_control(handle_.get(), static_cast<ber_int_t>(pageSize),
                                      cookieBytes.empty() ? nullptr : &cookie, 0, &rawPage);
    if (rc != LDAP_SUCCESS) fail("Cannot ask the directory for pages", rc);
    // A fresh control is made for each page and freed at the end of its round.
    std::unique_ptr<LDAPControl, ControlDeleter> page(rawPage);
    LDAPControl* serverControls[] = {page.get(), nullptr};

    LDAPMessage* rawResult = nullptr;
    rc = ldap_search_ext_s(handle_.get(), baseDn.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributeList.data(), 0,
                           serverControls, nullptr, &answer, LDAP_NO_LIMIT, &rawResult);
    MessagePtr result(rawResult);
    // A failing result that still came with a message goes on to ldap_parse_result, so the
    // server's own code is reported.
    if (rc != LDAP_SUCCESS && !result) fail("The directory search failed", rc);

    for (LDAPMessage* entry = ldap_first_entry(handle_.get(), result.get()); entry != nullptr;
         entry = ldap_next_entry(handle_.get(), entry)) {
      DirectoryEntry& out = entries.emplace_back();
      // Every slot exists even when the entry lacks the attribute, so the record set can index any
      // selected slot.
      out.values.resize(attributes.size());
      if (LdapText dn{ldap_get_dn(handle_.get(), entry)}) out.dn = dn.get();
      BerElement* rawBer = nullptr;
      for (char* name = ldap_first_attribute(handle_.get(), entry, &rawBer); name != nullptr;
           name = ldap_next_attribute(handle_.get(), entry, rawBer)) {
        LdapText ownedName(name);
        const auto slot = slotOf.find(attributeKey(name));
        // Attributes returned under a name that was not selected are dropped.
        if (slot == slotOf.end()) continue;
        std::unique_ptr<berval*, ValuesDeleter> values(ldap_get_values_len(handle_.get(), entry, name));
        if (!values) continue;
        std::vector<std::string>& target = out.values[slot->second];
        for (berval** value = values.get(); *value != nullptr; ++value) {
          // Values are copied with their length, so binary values containing NUL bytes survive.
          target.emplace_back((*value)->bv_val, (*value)->bv_len);
        }
      }
      // The BerElement from ldap_first_attribute is freed once the attribute loop ends.
      std::unique_ptr<BerElement, BerDeleter> ber(rawBer);
    }

    int code = LDAP_SUCCESS;
    LDAPControl** rawControls = nullptr;
    // freeit is 0 because MessagePtr frees the result; ControlsPtr frees the returned controls.
    rc = ldap_parse_result(handle_.get(), result.get(), &code, nullptr, nullptr, nullptr, &rawControls, 0);
    ControlsPtr controls(rawControls);
    if (rc != LDAP_SUCCESS) fail("The directory's answer could not be read", rc);
    if (code != LDAP_SUCCESS) fail("The directory search ended with an error", code);

    // A response without the paged-results control, or with an empty cookie, ends the loop after
    // this page.
    cookieBytes.clear();
    if (LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls.get(), nullptr)) {
      ber_int_t estimate = 0;
      berval next{};
      rc = ldap_parse_pageresponse_control(handle_.get(), response, &estimate, &next);
      if (rc != LDAP_SUCCESS) fail("The directory's page answer could not be read", rc);
      if (next.bv_val != nullptr) {
        // The cookie is copied before libldap's buffer is freed, and cookie is pointed at the copy
        // below.
        cookieBytes.assign(next.bv_val, next.bv_len);
        ber_memfree(next.bv_val);
      }
    }
    cookie.bv_val = cookieBytes.data();
    cookie.bv_len = cookieBytes.size();
  } while (!cookieBytes.empty());
  return entries;
}

}  // namespace harvelo::directory
