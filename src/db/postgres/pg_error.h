#pragma once
// A failure reported by the PostgreSQL server or by libpq.
#include <exception>
#include <string>

#include "db/dataset/dataset.h"

namespace harvelo::db {

class PgError : public DataSetError {
 public:
  // message: the full text shown to the user (server message with severity, detail and hint);
  // sqlState: the five-character SQLSTATE, empty when the failure did not come from the server;
  // connectionLost: see connectionLost().
  PgError(const std::string& message, std::string sqlState = {}, std::string primaryMessage = {},
          bool connectionLost = false)
      : DataSetError(message),
        sqlState_(std::move(sqlState)),
        primary_(std::move(primaryMessage)),
        connectionLost_(connectionLost) {}

  const std::string& sqlState() const { return sqlState_; }
  // The statement failed because there is no usable connection to the server: the connection broke (the
  // server ended the session, or was stopped or killed), or it could not be made again. Nothing that
  // follows on this connection can succeed until the server is back.
  bool connectionLost() const { return connectionLost_; }
  // The server's primary message without severity ("relation \"x\" does not exist").
  const std::string& primaryMessage() const { return primary_; }
  // Stable class name written in log lines.
  static constexpr const char* kClassName = "PgError";

 private:
  std::string sqlState_;
  std::string primary_;
  bool connectionLost_;
};

// Whether `failure` is a PgError saying that the connection to the server is lost (PgError::connectionLost).
inline bool connectionLostBy(const std::exception& failure) {
  const auto* error = dynamic_cast<const PgError*>(&failure);
  return error != nullptr && error->connectionLost();
}

// Rows that would take more memory than the limit they were read with (pgReadRows).
class PgReadLimitExceeded : public PgError {
 public:
  using PgError::PgError;
};

}  // namespace harvelo::db
