#include "db/odbc/odbc_handles.h"

#include <bit>
#include <cstring>

#include "common/text/utf16.h"

namespace harvelo::db {

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC with UTF-16 SQLWCHAR expected");
static_assert(std::endian::native == std::endian::little, "UTF-16LE conversion assumes a little-endian host");

std::u16string odbcWide(std::string_view utf8) {
  const std::string bytes = text::utf8ToUtf16le(utf8);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string odbcNarrow(const SQLWCHAR* text, std::size_t length) {
  return text::utf16leToUtf8(std::string_view(reinterpret_cast<const char*>(text), length * 2));
}

std::string odbcNarrowName(const SQLWCHAR* text, std::size_t length) {
  std::size_t units = 0;
  while (units < length && text[units] != 0) ++units;
  return odbcNarrow(text, units);
}

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
  const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
  if (!odbcSucceeded(rc)) {
    handle_ = SQL_NULL_HANDLE;
    throw OdbcError("Cannot allocate an ODBC handle (type " + std::to_string(type) + ")");
  }
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  if (this != &other) {
    reset();
    type_ = other.type_;
    handle_ = other.handle_;
    other.handle_ = SQL_NULL_HANDLE;
  }
  return *this;
}

void OdbcHandle::reset() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

bool odbcConnectionLost(std::string_view sqlState, std::string_view message) {
  if (sqlState.starts_with("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03") return true;
  for (const std::string_view said : {"server closed the connection", "connection dead"}) {
    if (message.find(said) != std::string_view::npos) return true;
  }
  return false;
}

void OdbcHandle::check(SQLRETURN rc, const std::string& what) const {
  if (odbcSucceeded(rc) || rc == SQL_NO_DATA) return;
  std::string message = what, firstState;
  bool connectionLost = false;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    if (!odbcSucceeded(SQLGetDiagRecW(type_, handle_, record, state, &nativeError, text, 1024, &length))) break;
    const std::string sqlState = odbcNarrowName(state, 5);
    if (firstState.empty()) firstState = sqlState;
    const std::string said = odbcNarrowName(text, std::min<SQLSMALLINT>(length, 1023));
    connectionLost = connectionLost || odbcConnectionLost(sqlState, said);
    message += (record == 1 ? ": [" : "\n[") + sqlState + "] " + said;
  }
  if (firstState.empty() && rc == SQL_INVALID_HANDLE) message += ": invalid handle";
  throw OdbcError(message, firstState, connectionLost);
}

}  // namespace harvelo::db
