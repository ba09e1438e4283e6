#pragma once
// RAII wrappers around unixODBC handles, the diagnostics of a failed call, and UTF-8/UTF-16 text for the
// wide-character (W) functions.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "db/dataset/dataset.h"

namespace harvelo::db {

// A failed ODBC call: the driver's messages and the SQLSTATE of the first diagnostic record.
class OdbcError : public DataSetError {
 public:
  OdbcError(const std::string& message, std::string sqlState = {}, bool connectionLost = false)
      : DataSetError(message), sqlState_(std::move(sqlState)), connectionLost_(connectionLost) {}
  const std::string& sqlState() const { return sqlState_; }
  // The call failed because the link to the server is gone (odbcConnectionLost of one of its diagnostic
  // records): nothing that follows on this connection can succeed.
  bool connectionLost() const { return connectionLost_; }

 private:
  std::string sqlState_;
  bool connectionLost_;
};

// Whether a diagnostic record says that the link to the server is gone: a connection exception (SQLSTATE
// class 08), a server that ended the session (57P01 admin shutdown, 57P02 crash shutdown, 57P03 cannot
// connect now), or a driver's message that the server closed the connection, which drivers such as the
// PostgreSQL one report under the general state HY000.
bool odbcConnectionLost(std::string_view sqlState, std::string_view message);

std::u16string odbcWide(std::string_view utf8);
std::string odbcNarrow(const SQLWCHAR* text, std::size_t length);
// A name or message the driver manager wrote into a buffer: at most `length` units, ending at the first NUL.
// For a driver without wide-character calls the driver manager converts the driver's text but reports the
// driver's length in bytes, which for text outside ASCII counts more units than the text has.
std::string odbcNarrowName(const SQLWCHAR* text, std::size_t length);

class OdbcHandle {
 public:
  OdbcHandle() = default;
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);  // allocates; throws OdbcError
  ~OdbcHandle() { reset(); }
  OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.handle_) { other.handle_ = SQL_NULL_HANDLE; }
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
  void reset();

  // Throws OdbcError ("<what>: [SQLSTATE] message ...") unless rc is a success code.
  void check(SQLRETURN rc, const std::string& what) const;

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

inline bool odbcSucceeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace harvelo::db
