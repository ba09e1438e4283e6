#pragma once
// RAII wrappers around an SQLite database connection and its prepared statements.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/dataset/dataset.h"

namespace harvelo::turbodb {

// A failure of the TurboDB stand-in; the message names the file or table.
class TurboError : public db::DataSetError {
 public:
  using db::DataSetError::DataSetError;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds parameter `index` (from 1): NULL, bytes as a BLOB, or text.
  void bind(int index, const db::FieldValue& value, bool binary = false);
  void bindInt64(int index, std::int64_t value);
  // Steps once; true when a row is available.
  bool step();
  void reset();  // also clears the bindings

  db::FieldValue column(int index) const;
  std::int64_t columnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope ends, so no read stays open between calls.
class StatementUse {
 public:
  explicit StatementUse(SqliteStatement& s) : s_(s) {}
  ~StatementUse() { s_.reset(); }
  SqliteStatement* operator->() { return &s_; }
  SqliteStatement& operator*() { return s_; }

 private:
  SqliteStatement& s_;
};

class SqliteDatabase {
 public:
  // Opens an existing file for reading and writing; never creates one.
  explicit SqliteDatabase(const std::filesystem::path& file);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void exec(const std::string& sql);
  // A statement kept for the life of the connection.
  SqliteStatement& statement(const std::string& sql);
  std::int64_t lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace harvelo::turbodb
