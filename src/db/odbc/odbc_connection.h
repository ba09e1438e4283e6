#pragma once
// An ODBC connection over unixODBC (wide-character calls, UTF-8 outside) and the statements run on it.
#include <cstdint>
#include <string>
#include <vector>

#include "db/odbc/odbc_handles.h"

namespace harvelo::db {

enum class OdbcCursorLibrary { UseIfNeeded = 0, UseOdbc = 1, UseDriver = 2 };
inline constexpr std::size_t kMaxBoundValueBytes = 1 << 20;

// The cursor library of a connection (SQL_ATTR_ODBC_CURSORS). With UseOdbc the rows are read through
// bound buffers, which hold at most kMaxBoundValueBytes per value.
struct OdbcConnectSettings {
  std::string dataSourceName;    // DSN
  std::string connectionString;  // "DRIVER=...;..." or "DSN=...;...": used instead of the DSN when set
  std::string user;
  std::string password;
  OdbcCursorLibrary cursors = OdbcCursorLibrary::UseDriver;
  int loginTimeoutSeconds = 15;
};

// One statement parameter: text (UTF-8) or bytes, or NULL. sqlType 0 lets the driver describe the
// parameter where it can (SQLDescribeParam), else it is sent as wide character text.
struct OdbcParam {
  FieldValue value;
  bool binary = false;
  SQLSMALLINT sqlType = 0;

  OdbcParam(FieldValue v = std::nullopt, bool isBinary = false, SQLSMALLINT type = 0)
      : value(std::move(v)), binary(isBinary), sqlType(type) {}
  OdbcParam(std::string v) : value(std::move(v)) {}
  OdbcParam(const char* v) : value(std::string(v)) {}
  OdbcParam(std::nullopt_t) {}
};
using OdbcParams = std::vector<OdbcParam>;

struct OdbcColumn {
  std::string name;
  SQLSMALLINT sqlType = SQL_WVARCHAR;
  SQLULEN size = 0;
  FieldKind kind = FieldKind::Text;
};

class OdbcConnection {
 public:
  explicit OdbcConnection(OdbcConnectSettings settings = {}) : settings_(std::move(settings)) {}
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  void setSettings(OdbcConnectSettings settings);
  const OdbcConnectSettings& settings() const { return settings_; }
  // The data source name shown in captions (the DSN, or the DSN/DRIVER part of the connection string).
  std::string dataSourceName() const;

  // Throws OdbcError with the driver's messages (never the password).
  void connect();
  void disconnect();
  bool isConnected() const { return connected_; }

  // Runs a statement without a result set; returns the rows it affected (SQLRowCount; 0 when unknown).
  std::int64_t exec(const std::string& sql, const OdbcParams& params = {});
  // The driver's identifier quote around a name taken from the driver's own metadata.
  std::string quoteIdentifier(const std::string& name);
  // Columns of the table's primary key, in key order (empty when it has none). Throws OdbcError when the driver
  // cannot tell, a lost connection among them: an empty answer then would name a table without a key.
  std::vector<std::string> primaryKey(const std::string& table);

  SQLHDBC handle();  // connects when needed
  bool describesParameters();

 private:
  OdbcConnectSettings settings_;
  OdbcHandle dbc_;
  bool connected_ = false;
  std::string quote_;
  int describeParams_ = -1;
};

// One statement handle: run, then read its columns and rows.
class OdbcStatement {
 public:
  explicit OdbcStatement(OdbcConnection& connection);
  void execute(const std::string& sql, const OdbcParams& params = {});
  std::vector<OdbcColumn> columns();
  // Reads the next row into `row` (one value per column); false after the last row.
  bool fetch(std::vector<FieldValue>& row, const std::vector<OdbcColumn>& columns);
  std::int64_t rowCount();
  SQLHSTMT handle() const { return stmt_.get(); }

 private:
  // A column bound to a buffer: the ODBC cursor library reads only bound columns.
  struct Binding {
    std::vector<char> buffer;
    SQLLEN indicator = 0;
  };

  OdbcConnection& connection_;
  OdbcHandle stmt_;
  std::vector<Binding> bindings_;

  FieldValue readColumn(SQLUSMALLINT column, bool binary);
  void bindColumns(const std::vector<OdbcColumn>& columns);
  FieldValue boundValue(std::size_t column, const OdbcColumn& info) const;
};

}  // namespace harvelo::db
