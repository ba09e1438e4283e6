#include "db/postgres/pg_result.h"

#include <cstdlib>

#include "db/postgres/pg_error.h"

namespace harvelo::db {

FieldValue PgResult::value(int row, int column) const {
  if (isNull(row, column)) return std::nullopt;
  return std::string(text(row, column));
}

std::int64_t PgResult::affectedRows() const {
  const char* n = PQcmdTuples(get());
  return (n && *n) ? std::strtoll(n, nullptr, 10) : 0;
}

FieldKind pgFieldKind(Oid type) {
  switch (type) {
    case 17:  // bytea
      return FieldKind::Binary;
    case 18:    // "char"
    case 19:    // name
    case 25:    // text
    case 705:   // unknown (untyped literal)
    case 1042:  // bpchar
    case 1043:  // varchar
      return FieldKind::Text;
    default:
      return FieldKind::Other;
  }
}

std::string pgDecodeBytea(std::string_view text) {
  std::string zeroTerminated(text);
  std::size_t length = 0;
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(zeroTerminated.c_str()), &length);
  if (!bytes) throw PgError("Could not decode a bytea value (out of memory)");
  std::string out(reinterpret_cast<const char*>(bytes), length);
  PQfreemem(bytes);
  return out;
}

void pgAppendByteaText(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  for (const unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

void pgAppendArrayElement(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

std::string pgArrayLiteral(const std::vector<std::string_view>& elements) {
  std::string out = "{";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ',';
    pgAppendArrayElement(out, elements[i]);
  }
  return out + "}";
}

}  // namespace harvelo::db
