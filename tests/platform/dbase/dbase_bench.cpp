// Speed of the dBase engine against SQLite doing the same work: N appends into a table with two indexes,
// then N single-key range lookups (position, count, read a field). Also prints the resident memory while
// the table grows. Run through scripts/bench/dbase.sh.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace harvelo::dbase;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

std::string idOf(long i) { return "K" + std::to_string((i * 7919L) % 1000003L); }
std::string nameOf(long i) { return "Name" + std::to_string((i * 31L) % 5000L); }

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 100000;
  fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "harvelo-dbase-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);

  // dBase engine.
  fs::path table = dir / "phone.dbf";
  createTable(table, {{"ID", 'C', 20, 0}, {"NAME", 'C', 30, 0}, {"VORNAME", 'C', 20, 0}, {"BUERO", 'C', 20, 0}},
              {{"ID", "ID", "", false, false}, {"NAME", "UPPER(NAME)+VORNAME", "", false, false}});
  long rssStart = residentKb();
  auto start = Clock::now();
  std::string memory;
  {
    DbaseTable t;
    t.open(table, Access::Exclusive);
    for (long i = 0; i < n; ++i) {
      t.append();
      t.setText("ID", idOf(i));
      t.setText("NAME", nameOf(i));
      t.setText("VORNAME", "Vorname");
      t.setText("BUERO", "0711 " + std::to_string(i));
      t.post();
      if ((i + 1) % (n / 4) == 0) memory += " " + std::to_string((i + 1) / 1000) + "k:" + std::to_string((residentKb() - rssStart) / 1024) + "MB";
    }
  }
  double dbaseAppend = seconds(start);
  start = Clock::now();
  long found = 0;
  {
    DbaseTable t;
    t.open(table, Access::Shared);
    t.setIndexName("ID");
    for (long i = 0; i < n; ++i) {
      t.setRange({idOf((i * 13) % n)});
      if (t.recordCount() == 1 && !t.text("BUERO").empty()) ++found;
    }
  }
  double dbaseLookup = seconds(start);
  if (found != n) std::fprintf(stderr, "dBase lookups found %ld of %ld\n", found, n);

  // SQLite, same table and indexes; appends in one transaction.
  fs::path dbFile = dir / "phone.sqlite";
  sqlite3* db = nullptr;
  check(sqlite3_open(dbFile.c_str(), &db), db, "open");
  check(sqlite3_exec(db, "CREATE TABLE phone (id TEXT, name TEXT, vorname TEXT, buero TEXT);"
                         "CREATE INDEX phone_id ON phone(id); CREATE INDEX phone_name ON phone(upper(name), vorname);",
                     nullptr, nullptr, nullptr), db, "create");
  start = Clock::now();
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  check(sqlite3_prepare_v2(db, "INSERT INTO phone VALUES (?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
  for (long i = 0; i < n; ++i) {
    std::string id = idOf(i), name = nameOf(i), buero = "0711 " + std::to_string(i);
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, "Vorname", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, buero.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  double sqliteAppend = seconds(start);
  start = Clock::now();
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT buero FROM phone WHERE id = ?", -1, &select, nullptr), db, "prepare");
  found = 0;
  for (long i = 0; i < n; ++i) {
    std::string id = idOf((i * 13) % n);
    sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    long rows = 0;
    bool value = false;
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      value = sqlite3_column_bytes(select, 0) > 0;
    }
    if (rows == 1 && value) ++found;
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  double sqliteLookup = seconds(start);

  std::printf("records: %ld\n", n);
  std::printf("appends   dBase %.3f s   SQLite %.3f s   ratio %.2f\n", dbaseAppend, sqliteAppend, dbaseAppend / sqliteAppend);
  std::printf("lookups   dBase %.3f s   SQLite %.3f s   ratio %.2f\n", dbaseLookup, sqliteLookup, dbaseLookup / sqliteLookup);
  std::printf("total     dBase %.3f s   SQLite %.3f s   ratio %.2f\n", dbaseAppend + dbaseLookup, sqliteAppend + sqliteLookup,
              (dbaseAppend + dbaseLookup) / (sqliteAppend + sqliteLookup));
  std::printf("dBase resident memory growth while appending:%s\n", memory.c_str());
  fs::remove_all(dir);
  return 0;
}
