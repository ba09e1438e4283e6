#pragma once
// Runs SQL on an SQLite database file (created when missing), the way an administrator uses sqlite3.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace harvelo::test {

// Throws std::runtime_error with SQLite's message when the file cannot be opened or the SQL fails
// (for helpers outside a test body: constructors, destructors that ignore a failure).
inline void runSqliteScript(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file.string());
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(message);
}

// The same as a fatal test failure.
inline void sqliteExec(const std::filesystem::path& file, const std::string& sql) {
  try {
    runSqliteScript(file, sql);
  } catch (const std::runtime_error& e) {
    FAIL() << e.what();
  }
}

// The first column of the first row the query gives: "<NULL>" for a null, "<no row>" without a row,
// "<error> " and SQLite's message when the query fails.
inline std::string sqliteScalar(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string result = "<no row>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    result = std::string("<error> ") + sqlite3_errmsg(db);
  } else if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    result = text ? reinterpret_cast<const char*>(text) : "<NULL>";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

}  // namespace harvelo::test
