#include "db/postgres/pg_copy_in.h"

namespace harvelo::db {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;  // sent to the server at a time

}  // namespace

void pgAppendCopyRow(std::string& out, const PgParams& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += '\t';
    const PgParam& p = values[i];
    if (!p.value) {
      out += "\\N";
    } else if (p.binary) {
      out += '\\';  // escapes the backslash of bytea's text form "\x..."
      pgAppendByteaText(out, *p.value);
    } else {
      for (const char c : *p.value) {
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '\t': out += "\\t"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          default: out += c;
        }
      }
    }
  }
  out += '\n';
}

PgCopyIn::PgCopyIn(PgConnection& connection, const std::string& sql)
    : connection_(connection), conn_(connection.handle()) {
  if (!PQsendQuery(conn_, sql.c_str())) connection_.checked(nullptr);
  while (PGresult* raw = PQgetResult(conn_)) {
    PgResult result(raw);
    if (PQresultStatus(raw) == PGRES_COPY_IN) return;
    if (PQresultStatus(raw) == PGRES_COMMAND_OK) continue;
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);  // the statements after it are skipped
    connection_.checked(result.release());
  }
  throw PgError("The server did not start the copy");
}

PgCopyIn::~PgCopyIn() { abandon(); }

void PgCopyIn::addRow(const PgParams& values) {
  PgConnection::requireStorableParams(values);
  const std::size_t before = block_.size();
  pgAppendCopyRow(block_, values);
  bytes_ += block_.size() - before;
  if (block_.size() >= kBlockBytes) sendBlock();
}

void PgCopyIn::sendBlock() {
  if (block_.empty()) return;
  if (PQputCopyData(conn_, block_.data(), static_cast<int>(block_.size())) != 1) {
    open_ = false;
    connection_.checked(nullptr);
  }
  block_.clear();
}

std::int64_t PgCopyIn::finish() {
  sendBlock();
  open_ = false;
  if (PQputCopyEnd(conn_, nullptr) != 1) connection_.checked(nullptr);
  PgResult last;
  while (PGresult* raw = PQgetResult(conn_)) {
    PgResult result(raw);
    if (!last || PQresultStatus(last.get()) == PGRES_COMMAND_OK) last = std::move(result);
  }
  return connection_.checked(last.release()).affectedRows();
}

void PgCopyIn::abandon() noexcept {
  if (!open_) return;
  open_ = false;
  PQputCopyEnd(conn_, "the copy was abandoned");
  while (PGresult* raw = PQgetResult(conn_)) PQclear(raw);
}

}  // namespace harvelo::db
