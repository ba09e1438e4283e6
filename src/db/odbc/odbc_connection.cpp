#include "db/odbc/odbc_connection.h"

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "db/dataset/field_list.h"

namespace harvelo::db {
namespace {

SQLHENV environment() {
  static OdbcHandle env = [] {
    OdbcHandle h(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    h.check(SQLSetEnvAttr(h.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            "Cannot select ODBC 3");
    return h;
  }();
  return env.get();
}

// unixODBC picks the character set it converts wide text to for a driver without wide-character calls
// (the SQLite driver, for one) from the calling thread's locale when the connection handle is allocated.
// Under the C locale that is ISO-8859-1, which turns every non-ASCII letter of a statement into another;
// this makes it UTF-8 for that moment, in this thread only.
class Utf8CharacterTypeForThisThread {
 public:
  Utf8CharacterTypeForThisThread() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (locale_) break;
    }
    if (locale_) previous_ = uselocale(locale_);
  }
  ~Utf8CharacterTypeForThisThread() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8CharacterTypeForThisThread(const Utf8CharacterTypeForThisThread&) = delete;
  Utf8CharacterTypeForThisThread& operator=(const Utf8CharacterTypeForThisThread&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(nullptr);
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

OdbcHandle allocateConnectionHandle() {
  Utf8CharacterTypeForThisThread utf8;
  return OdbcHandle(SQL_HANDLE_DBC, environment());
}

// A value inside a connection string: braces when it holds a special character, "}" doubled.
std::string connectionValue(const std::string& v) {
  if (v.find_first_of(";{}= ") == std::string::npos) return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

FieldKind kindOfSqlType(SQLSMALLINT type) {
  switch (type) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return FieldKind::Binary;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return FieldKind::Text;
    default:
      return FieldKind::Other;
  }
}

// The type the driver gives a parameter of the prepared statement; 0 when it cannot tell, which leaves the type
// to the caller. A connection that is gone is no such case: it throws as every other call does.
SQLSMALLINT describedParamType(const OdbcHandle& stmt, SQLUSMALLINT number) {
  SQLSMALLINT sqlType = 0, nullable = 0, digits = 0;
  SQLULEN size = 0;
  const SQLRETURN rc = SQLDescribeParam(stmt.get(), number, &sqlType, &size, &digits, &nullable);
  if (odbcSucceeded(rc)) return sqlType;
  try {
    stmt.check(rc, "Cannot describe parameter " + std::to_string(number));
  } catch (const OdbcError& e) {
    if (e.connectionLost()) throw;
  }
  return 0;
}

// Parameter buffers that live until the statement has run.
struct BoundParams {
  std::vector<std::u16string> texts;
  std::vector<std::string> bytes;
  std::vector<SQLLEN> indicators;
};

void bindParams(OdbcConnection& connection, const OdbcHandle& stmt, const OdbcParams& params, BoundParams& bound) {
  bound.texts.reserve(params.size());
  bound.bytes.reserve(params.size());
  bound.indicators.reserve(params.size());
  const bool describe = connection.describesParameters();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLSMALLINT sqlType = p.sqlType;
    if (sqlType == 0 && describe) sqlType = describedParamType(stmt, number);
    if (sqlType == 0) sqlType = p.binary ? SQL_VARBINARY : SQL_WVARCHAR;
    SQLPOINTER data = nullptr;
    SQLLEN length = 0;
    SQLULEN columnSize = 1;
    if (p.binary) {
      bound.bytes.push_back(p.value.value_or(""));
      data = bound.bytes.back().data();
      length = static_cast<SQLLEN>(bound.bytes.back().size());
      if (kindOfSqlType(sqlType) != FieldKind::Binary) sqlType = SQL_VARBINARY;
      if (length > 8000) sqlType = SQL_LONGVARBINARY;
    } else {
      bound.texts.push_back(odbcWide(p.value.value_or("")));
      data = bound.texts.back().data();
      length = static_cast<SQLLEN>(bound.texts.back().size() * sizeof(SQLWCHAR));
      if (kindOfSqlType(sqlType) == FieldKind::Binary) sqlType = SQL_WVARCHAR;
      if (bound.texts.back().size() > 4000 && kindOfSqlType(sqlType) == FieldKind::Text) sqlType = SQL_WLONGVARCHAR;
    }
    columnSize = std::max<SQLULEN>(1, p.binary ? static_cast<SQLULEN>(length) : bound.texts.back().size());
    bound.indicators.push_back(p.value ? length : SQL_NULL_DATA);
    stmt.check(SQLBindParameter(stmt.get(), number, SQL_PARAM_INPUT, p.binary ? SQL_C_BINARY : SQL_C_WCHAR, sqlType,
                                columnSize, 0, data, length, &bound.indicators.back()),
               "Cannot bind parameter " + std::to_string(number));
  }
}

}  // namespace

void OdbcConnection::setSettings(OdbcConnectSettings settings) {
  disconnect();
  settings_ = std::move(settings);
}

std::string OdbcConnection::dataSourceName() const {
  if (settings_.connectionString.empty()) return settings_.dataSourceName;
  const std::string upper = asciiUpper(settings_.connectionString);
  for (const char* key : {"DSN=", "DRIVER="}) {
    auto at = upper.find(key);
    if (at == std::string::npos || (at > 0 && upper[at - 1] != ';')) continue;
    at += std::strlen(key);
    return settings_.connectionString.substr(at, settings_.connectionString.find(';', at) - at);
  }
  return settings_.dataSourceName;
}

void OdbcConnection::connect() {
  if (connected_) return;
  OdbcHandle dbc = allocateConnectionHandle();
  const SQLULEN cursors = settings_.cursors == OdbcCursorLibrary::UseOdbc       ? SQL_CUR_USE_ODBC
                          : settings_.cursors == OdbcCursorLibrary::UseIfNeeded ? SQL_CUR_USE_IF_NEEDED
                                                                                 : SQL_CUR_USE_DRIVER;
  dbc.check(SQLSetConnectAttr(dbc.get(), SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(cursors), 0),
            "Cannot set the ODBC cursor library");
  SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings_.loginTimeoutSeconds)), 0);
  SQLRETURN rc;
  if (!settings_.connectionString.empty()) {
    std::string text = settings_.connectionString;
    if (!settings_.user.empty()) text += ";UID=" + connectionValue(settings_.user);
    if (!settings_.password.empty()) text += ";PWD=" + connectionValue(settings_.password);
    std::u16string wide = odbcWide(text);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    rc = SQLDriverConnectW(dbc.get(), nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                           static_cast<SQLSMALLINT>(wide.size()), out, 1024,
                           &outLength, SQL_DRIVER_NOPROMPT);
  } else {
    std::u16string dsn = odbcWide(settings_.dataSourceName), user = odbcWide(settings_.user),
                   password = odbcWide(settings_.password);
    auto text = [](std::u16string& s) { return s.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(s.data()); };
    auto length = [](const std::u16string& s) { return static_cast<SQLSMALLINT>(s.size()); };
    rc = SQLConnectW(dbc.get(), text(dsn), length(dsn), text(user), length(user), text(password), length(password));
  }
  dbc.check(rc, "Cannot connect to ODBC data source " + dataSourceName());
  dbc_ = std::move(dbc);
  connected_ = true;
}

void OdbcConnection::disconnect() {
  if (connected_) SQLDisconnect(dbc_.get());
  dbc_.reset();
  connected_ = false;
  quote_.clear();
  describeParams_ = -1;
}

SQLHDBC OdbcConnection::handle() {
  connect();
  return dbc_.get();
}

bool OdbcConnection::describesParameters() {
  if (describeParams_ < 0) {
    SQLUSMALLINT supported = SQL_FALSE;
    dbc_.check(SQLGetFunctions(handle(), SQL_API_SQLDESCRIBEPARAM, &supported),
               "Cannot ask the ODBC driver which functions it offers");
    describeParams_ = supported == SQL_TRUE ? 1 : 0;
  }
  return describeParams_ == 1;
}

std::string OdbcConnection::quoteIdentifier(const std::string& name) {
  if (quote_.empty()) {
    SQLWCHAR buffer[8] = {};
    SQLSMALLINT length = 0;
    dbc_.check(SQLGetInfoW(handle(), SQL_IDENTIFIER_QUOTE_CHAR, buffer, sizeof buffer, &length),
               "Cannot read the identifier quote of the ODBC driver");
    quote_ = odbcNarrowName(buffer, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 7));
    if (quote_.empty()) quote_ = " ";
  }
  if (quote_ == " ") return name;
  std::string out = quote_;
  for (char c : name) {
    out += c;
    if (std::string(1, c) == quote_) out += c;
  }
  return out + quote_;
}

std::vector<std::string> OdbcConnection::primaryKey(const std::string& table) {
  OdbcHandle stmt(SQL_HANDLE_STMT, handle());
  std::string schema, name = table;
  if (auto dot = table.find('.'); dot != std::string::npos) {
    schema = table.substr(0, dot);
    name = table.substr(dot + 1);
  }
  std::u16string wideSchema = odbcWide(schema), wideName = odbcWide(name);
  const std::string failure = "Cannot read the primary key of " + table;
  stmt.check(SQLPrimaryKeysW(stmt.get(), nullptr, 0,
                             schema.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(wideSchema.data()),
                             static_cast<SQLSMALLINT>(wideSchema.size()), reinterpret_cast<SQLWCHAR*>(wideName.data()),
                             static_cast<SQLSMALLINT>(wideName.size())),
             failure);
  std::vector<std::pair<int, std::string>> keys;
  for (SQLRETURN rc; (rc = SQLFetch(stmt.get())) != SQL_NO_DATA;) {
    stmt.check(rc, failure);
    SQLWCHAR column[256] = {};
    SQLLEN length = 0;
    SQLSMALLINT sequence = 0;
    stmt.check(SQLGetData(stmt.get(), 4, SQL_C_WCHAR, column, sizeof column, &length), failure);
    stmt.check(SQLGetData(stmt.get(), 5, SQL_C_SSHORT, &sequence, 0, nullptr), failure);
    if (length > 0) {
      const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255);
      keys.emplace_back(sequence, odbcNarrowName(column, units));
    }
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> out;
  for (auto& k : keys) out.push_back(k.second);
  return out;
}

std::int64_t OdbcConnection::exec(const std::string& sql, const OdbcParams& params) {
  OdbcStatement statement(*this);
  statement.execute(sql, params);
  return statement.rowCount();
}

OdbcStatement::OdbcStatement(OdbcConnection& connection)
    : connection_(connection), stmt_(SQL_HANDLE_STMT, connection.handle()) {}

void OdbcStatement::execute(const std::string& sql, const OdbcParams& params) {
  std::u16string wide = odbcWide(sql);
  stmt_.check(SQLPrepareW(stmt_.get(), reinterpret_cast<SQLWCHAR*>(wide.data()), static_cast<SQLINTEGER>(wide.size())),
              "Cannot prepare \"" + sql + "\"");
  BoundParams bound;
  bindParams(connection_, stmt_, params, bound);
  stmt_.check(SQLExecute(stmt_.get()), "Cannot execute \"" + sql + "\"");
}

std::vector<OdbcColumn> OdbcStatement::columns() {
  SQLSMALLINT count = 0;
  stmt_.check(SQLNumResultCols(stmt_.get(), &count), "Cannot read the result columns");
  std::vector<OdbcColumn> out;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    stmt_.check(SQLDescribeColW(stmt_.get(), c, name, 256, &nameLength, &type, &size, &digits, &nullable),
                "Cannot describe result column " + std::to_string(c));
    OdbcColumn column;
    column.name = odbcNarrowName(name, std::min<SQLSMALLINT>(nameLength, 255));
    column.sqlType = type;
    column.size = size;
    column.kind = kindOfSqlType(type);
    out.push_back(std::move(column));
  }
  return out;
}

FieldValue OdbcStatement::readColumn(SQLUSMALLINT column, bool binary) {
  std::string bytes;
  std::u16string text;
  SQLWCHAR buffer[2048];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt_.get(), column, binary ? SQL_C_BINARY : SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    stmt_.check(rc, "Cannot read result column " + std::to_string(column));
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const std::size_t room = binary ? sizeof buffer : sizeof buffer - sizeof(SQLWCHAR);
    const std::size_t got =
        (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room) ? room : static_cast<std::size_t>(indicator);
    if (binary)
      bytes.append(reinterpret_cast<const char*>(buffer), got);
    else
      text.append(reinterpret_cast<const char16_t*>(buffer), got / sizeof(SQLWCHAR));
    if (rc == SQL_SUCCESS) break;
  }
  if (binary) return bytes;
  return odbcNarrow(reinterpret_cast<const SQLWCHAR*>(text.data()), text.size());
}

void OdbcStatement::bindColumns(const std::vector<OdbcColumn>& columns) {
  bindings_.resize(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const bool binary = columns[c].kind == FieldKind::Binary;
    const std::size_t declared = columns[c].size == 0 ? kMaxBoundValueBytes : static_cast<std::size_t>(columns[c].size);
    const std::size_t bytes = std::min(kMaxBoundValueBytes, binary ? declared : (declared + 1) * sizeof(SQLWCHAR));
    bindings_[c].buffer.assign(std::max<std::size_t>(bytes, 2 * sizeof(SQLWCHAR)), 0);
    stmt_.check(SQLBindCol(stmt_.get(), static_cast<SQLUSMALLINT>(c + 1), binary ? SQL_C_BINARY : SQL_C_WCHAR,
                           bindings_[c].buffer.data(), static_cast<SQLLEN>(bindings_[c].buffer.size()),
                           &bindings_[c].indicator),
                "Cannot bind result column " + std::to_string(c + 1));
  }
}

FieldValue OdbcStatement::boundValue(std::size_t column, const OdbcColumn& info) const {
  const Binding& b = bindings_[column];
  if (b.indicator == SQL_NULL_DATA) return std::nullopt;
  const bool binary = info.kind == FieldKind::Binary;
  const std::size_t room = binary ? b.buffer.size() : b.buffer.size() - sizeof(SQLWCHAR);
  if (b.indicator == SQL_NO_TOTAL || static_cast<std::size_t>(b.indicator) > room)
    throw OdbcError("The value of field " + info.name + " is longer than the ODBC cursor library can read (" +
                    std::to_string(room) + " bytes); use the driver's cursors for this connection");
  if (binary) return std::string(b.buffer.data(), static_cast<std::size_t>(b.indicator));
  return odbcNarrow(reinterpret_cast<const SQLWCHAR*>(b.buffer.data()),
                    static_cast<std::size_t>(b.indicator) / sizeof(SQLWCHAR));
}

bool OdbcStatement::fetch(std::vector<FieldValue>& row, const std::vector<OdbcColumn>& columns) {
  const bool bound = connection_.settings().cursors == OdbcCursorLibrary::UseOdbc;
  if (bound && bindings_.size() != columns.size()) bindColumns(columns);
  const SQLRETURN rc = SQLFetch(stmt_.get());
  if (rc == SQL_NO_DATA) return false;
  stmt_.check(rc, "Cannot fetch a row");
  row.resize(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    row[c] = bound ? boundValue(c, columns[c])
                   : readColumn(static_cast<SQLUSMALLINT>(c + 1), columns[c].kind == FieldKind::Binary);
  return true;
}

std::int64_t OdbcStatement::rowCount() {
  SQLLEN count = 0;
  stmt_.check(SQLRowCount(stmt_.get(), &count), "Cannot read the row count");
  return count < 0 ? 0 : count;
}

}  // namespace harvelo::db
