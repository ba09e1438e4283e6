#pragma once
// A failure reported by the PostgreSQL server or by libpq.
#include <string>

#include "db/dataset/dataset.h"

namespace harvelo::db {

class PgError : public DataSetError {
 public:
  // message: the full text shown to the user (server message with severity, detail and hint);
  // sqlState: the five-character SQLSTATE, empty when the failure did not come from the server.
  PgError(const std::string& message, std::string sqlState = {}, std::string primaryMessage = {})
      : DataSetError(message), sqlState_(std::move(sqlState)), primary_(std::move(primaryMessage)) {}

  const std::string& sqlState() const { return sqlState_; }
  // The server's primary message without severity ("relation \"x\" does not exist").
  const std::string& primaryMessage() const { return primary_; }
  // Stable class name written in log lines.
  static constexpr const char* kClassName = "PgError";

 private:
  std::string sqlState_;
  std::string primary_;
};

// Rows that would take more memory than the limit they were read with (pgReadRows).
class PgReadLimitExceeded : public PgError {
 public:
  using PgError::PgError;
};

}  // namespace harvelo::db
