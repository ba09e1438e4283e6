#pragma once
// The directory provider's connection and command in one: holds the login (user and password passed apart,
// never put into a text), runs statements (adsi_statement.h) and returns their record sets. The connection to a
// server is made with the first statement that names it and kept for the next ones; a connection that broke is
// made again by the next statement.
#include <memory>
#include <string>
#include <string_view>

#include "platform/directory/directory_record_set.h"
#include "platform/directory/ldap_session.h"

namespace harvelo::directory {

class DirectoryConnection {
 public:
  DirectoryConnection() = default;
  ~DirectoryConnection();

  // The login for the next statements: an empty user binds anonymously. A changed login closes the connection.
  void setLogin(const std::string& user, const std::string& password);
  void setTimeouts(const DirectoryTimeouts& timeouts) { timeouts_ = timeouts; }

  // Parses the statement, searches with the paged-results control (pageSize entries per page; every page is
  // read) and orders the entries. Throws DirectoryError (bad statement, unreachable server, refused login,
  // failed search).
  std::unique_ptr<DirectoryRecordSet> execute(std::string_view statement, int pageSize);

  // Unbinds and forgets the connection.
  void close();

 private:
  std::string user_;
  std::string password_;
  DirectoryTimeouts timeouts_;
  std::unique_ptr<LdapSession> session_;
};

}  // namespace harvelo::directory
