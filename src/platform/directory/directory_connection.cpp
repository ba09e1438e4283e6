/*
 * Connects statement parsing, the cached LDAP session and the record set. execute parses the
 * statement, reuses or rebuilds the session for its server, searches, and hands the entries to a
 * DirectoryRecordSet.
 */
#include "platform/directory/directory_connection.h"

#include "platform/directory/adsi_statement.h"

namespace harvelo::directory {

DirectoryConnection::~DirectoryConnection() = default;

void DirectoryConnection::setLogin(const std::string& user, const std::string& password) {
  if (user == user_ && password == password_) return;
  user_ = user;
  password_ = password;
  close();
}

void DirectoryConnection::close() { session_.reset(); }

std::unique_ptr<DirectoryRecordSet> DirectoryConnection::execute(std::string_view statement, int pageSize) {
  DirectorySearch search = ParseAdsiStatement(statement);
  const std::string uri = search.source.serverUri();
  // A session is reused only while it is usable and for the same URI; a statement naming another
  // server replaces it.
  if (session_ && (!session_->usable() || session_->uri() != uri)) session_.reset();
  if (!session_) session_ = std::make_unique<LdapSession>(uri, user_, password_, timeouts_);
  std::vector<DirectoryEntry> entries;
  try {
    entries = session_->search(search.source.baseDn, search.filter, search.attributes, pageSize);
  } catch (...) {
    // Only a broken session is dropped. After an ordinary search error the same session serves the
    // next statement.
    if (!session_->usable()) session_.reset();
    throw;
  }
  return std::make_unique<DirectoryRecordSet>(std::move(search.attributes), std::move(entries), search.order);
}

}  // namespace harvelo::directory
