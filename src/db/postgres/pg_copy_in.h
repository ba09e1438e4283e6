#pragma once
// Rows streamed into a table with COPY ... FROM STDIN (text format) on a PostgreSQL connection: rows are
// encoded as they are added and sent in blocks, so that the server stores them while the caller prepares
// the next ones. The copy takes effect as a whole or not at all; nothing else may use the connection until
// it has finished.
#include <cstdint>
#include <string>

#include "db/postgres/pg_connection.h"

namespace harvelo::db {

class PgCopyIn {
 public:
  // Sends `sql`: statements separated by ";" whose last is COPY ... FROM STDIN (text format, columns in the
  // order of addRow's values). Returns when the server takes rows. Throws PgError when a statement fails
  // (no copy is then under way and the connection is ready for the next use).
  PgCopyIn(PgConnection& connection, const std::string& sql);
  // A copy not finished is abandoned: the server takes none of its rows.
  ~PgCopyIn();
  PgCopyIn(const PgCopyIn&) = delete;
  PgCopyIn& operator=(const PgCopyIn&) = delete;

  // One row: text values as they are, NULL for a missing value, bytes (binary parameters) for bytea
  // columns. Throws PgError for a text holding NUL, which no column can store (the row is not added).
  void addRow(const PgParams& values);
  // Bytes of rows added so far.
  std::size_t bytes() const { return bytes_; }
  // Sends the rest and waits for the server's answer: the rows stored. Throws PgError with the server's
  // message when it refused the rows (none of them was stored); the connection stays usable.
  std::int64_t finish();

 private:
  PgConnection& connection_;
  PGconn* conn_;
  std::string block_;
  std::size_t bytes_ = 0;
  bool open_ = true;

  void sendBlock();
  void abandon() noexcept;
};

// Appends a row in COPY's text format to `out`: values separated by tabs, backslash escapes for
// backslash, tab, line feed and carriage return, \N for NULL, bytes as bytea's text form.
void pgAppendCopyRow(std::string& out, const PgParams& values);

}  // namespace harvelo::db
