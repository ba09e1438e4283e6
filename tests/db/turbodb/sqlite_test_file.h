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

}  // namespace harvelo::test
