#pragma once
// RAII owner of a libpq result.
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/dataset.h"

namespace harvelo::db {

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}

  PGresult* get() const { return result_.get(); }
  // Gives up the ownership: the caller clears the result.
  PGresult* release() { return result_.release(); }
  explicit operator bool() const { return result_ != nullptr; }

  int rowCount() const { return PQntuples(get()); }
  int columnCount() const { return PQnfields(get()); }
  std::string columnName(int column) const { return PQfname(get(), column); }
  Oid columnType(int column) const { return PQftype(get(), column); }
  bool isNull(int row, int column) const { return PQgetisnull(get(), row, column) != 0; }
  std::string_view text(int row, int column) const {
    return {PQgetvalue(get(), row, column), static_cast<std::size_t>(PQgetlength(get(), row, column))};
  }
  FieldValue value(int row, int column) const;
  // Rows affected by INSERT/UPDATE/DELETE; 0 when the server reports no count.
  std::int64_t affectedRows() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_{nullptr, &PQclear};
};

// Kind of a column by its type OID (bytea is binary; character types are text; everything else other).
FieldKind pgFieldKind(Oid type);

// Text form of a bytea value ("\x...") to its bytes.
std::string pgDecodeBytea(std::string_view text);

// Appends the text form of bytes as bytea reads them: "\x" and two hex digits a byte.
void pgAppendByteaText(std::string& out, std::string_view bytes);

// Appends a text as one quoted element of an array's text form: "a \"b\"".
void pgAppendArrayElement(std::string& out, std::string_view text);

// The text form of an array, {"a","b"}, every element quoted: a parameter for "<column> = any($n)", whose
// elements the server reads as the column's type.
std::string pgArrayLiteral(const std::vector<std::string_view>& elements);

}  // namespace harvelo::db
