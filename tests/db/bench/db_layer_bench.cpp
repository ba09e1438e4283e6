// Times the per-record work of a synchronisation run through the data layers against set-based SQL:
// N source records looked up by key in a destination phone book, then appended (first pass) or changed
// (second pass). PostgreSQL settings come from HARVELO_TEST_PG_*; the TurboDB table goes to a temporary
// folder. Usage: db_layer_bench [records]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "db/postgres/pg_query.h"
#include "db/postgres/pg_table.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "db/turbodb/sqlite_handles.h"
#include "db/turbodb/turbo_table.h"

using namespace harvelo;

namespace {

std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, int records, double s) {
  std::printf("%-58s %8.2f s  %9.0f records/s\n", what, s, records / s);
}

// One pass of the record loop over a PostgreSQL destination.
void pgLoop(db::PgConnection& connection, db::PgQuery& source, const std::string& suffix, int commitEvery) {
  db::PgQuery lookup(connection);
  lookup.setSql("select * from phone where id = $1");
  lookup.setPrepared(true);
  std::unique_ptr<db::PgTransaction> tx;
  int n = 0;
  for (source.first(); !source.eof(); source.next(), ++n) {
    if (commitEvery && n % commitEvery == 0) {
      if (tx) tx->commit();
      tx = std::make_unique<db::PgTransaction>(connection);
    }
    lookup.close();
    lookup.setParams({source.text("id")});
    lookup.open();
    if (lookup.recordCount() == 0) {
      lookup.append();
      lookup.setText("id", source.text("id"));
    } else {
      lookup.edit();
    }
    lookup.setText("merker", "nicht_l");
    lookup.setText("sourcefield", "BENCH");
    lookup.setText("name", source.text("name") + suffix);
    lookup.setText("vorname", source.text("vorname"));
    lookup.setText("buero", source.text("buero"));
    lookup.setText("buero_nr", source.text("buero"));
    lookup.post();
  }
  if (tx) tx->commit();
}

// The same over the whole destination table read once, keys found in memory.
void pgTableLoop(db::PgConnection& connection, db::PgQuery& source, const std::string& suffix, bool ahead) {
  db::PgTable table(connection);
  table.setTableName("phone");
  table.setIndexFieldNames("id");
  table.open();
  int failures = 0;
  if (ahead) table.setWriteBehind([&](const db::PgError&) { ++failures; });
  for (source.first(); !source.eof(); source.next()) {
    if (table.findKey({source.text("id")})) {
      table.edit();
    } else {
      table.append();
      table.setText("id", source.text("id"));
    }
    table.setText("merker", "nicht_l");
    table.setText("sourcefield", "BENCH");
    table.setText("name", source.text("name") + suffix);
    table.setText("vorname", source.text("vorname"));
    table.setText("buero", source.text("buero"));
    table.setText("buero_nr", source.text("buero"));
    table.post();
  }
  table.flushWrites();
  if (failures) std::printf("%d failures\n", failures);
}

void turboLoop(turbodb::TurboTable& table, db::PgQuery& source, const std::string& suffix) {
  for (source.first(); !source.eof(); source.next()) {
    table.setRange({source.text("id")});
    if (table.recordCount() == 0) {
      table.append();
      table.setText("id", source.text("id"));
    } else {
      table.edit();
    }
    table.setText("merker", "nicht_l");
    table.setText("name", source.text("name") + suffix);
    table.setText("vorname", source.text("vorname"));
    table.setText("buero", source.text("buero"));
    table.post();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  db::PgConnectionSettings admin;
  admin.host = env("HARVELO_TEST_PG_HOST", "127.0.0.1");
  admin.port = env("HARVELO_TEST_PG_PORT", "5432");
  admin.user = env("HARVELO_TEST_PG_USER", "postgres");
  admin.password = env("HARVELO_TEST_PG_PASSWORD", "");
  admin.database = env("HARVELO_TEST_PG_DATABASE", "postgres");
  {
    db::PgConnection a(admin);
    a.exec("DROP DATABASE IF EXISTS harvelo_bench");
    a.exec("CREATE DATABASE harvelo_bench");
  }
  auto settings = admin;
  settings.database = "harvelo_bench";
  db::PgConnection connection(settings);
  phonebook::PhoneBookTables tables(connection, [](const std::string&, const std::string&) {});
  tables.EnsurePhoneBookTable("phone");
  connection.exec("create table src as select 'K' || g as id, 'Name ' || g as name, 'Vorname' as vorname, "
                  "'+49 30 ' || g as buero from generate_series(1, " + std::to_string(records) + ") g");
  std::printf("%d records\n", records);

  db::PgQuery source(connection);
  source.setSql("select * from src order by id");
  report("read the source query", records, seconds([&] { source.open(); }));

  double appendSet = seconds([&] {
    connection.exec("insert into phone (id, name, vorname, buero, buero_nr, merker, sourcefield) "
                    "select id, name, vorname, buero, buero, 'nicht_l', 'BENCH' from src");
  });
  double updateSet = seconds([&] {
    connection.exec("update phone p set name = s.name || ' 2', vorname = s.vorname, buero = s.buero, "
                    "buero_nr = s.buero, merker = 'nicht_l', sourcefield = 'BENCH' from src s where p.id = s.id");
  });
  report("PostgreSQL set-based append (INSERT ... SELECT)", records, appendSet);
  report("PostgreSQL set-based update (UPDATE ... FROM)", records, updateSet);
  connection.exec("truncate phone");

  for (int commitEvery : {0, 1000}) {
    const std::string mode = commitEvery ? ", a transaction per 1000" : ", autocommit";
    double append = seconds([&] { pgLoop(connection, source, "", commitEvery); });
    double update = seconds([&] { pgLoop(connection, source, " 2", commitEvery); });
    report(("PostgreSQL record loop, append" + mode).c_str(), records, append);
    report(("PostgreSQL record loop, update" + mode).c_str(), records, update);
    std::printf("%-58s %8.1fx / %.1fx\n", "  ratio to set-based (append / update)", append / appendSet, update / updateSet);
    connection.exec("truncate phone");
  }

  for (bool ahead : {false, true}) {
    const std::string mode = ahead ? ", statements sent ahead" : "";
    double append = seconds([&] { pgTableLoop(connection, source, "", ahead); });
    double update = seconds([&] { pgTableLoop(connection, source, " 2", ahead); });
    report(("PostgreSQL table + findKey, append" + mode).c_str(), records, append);
    report(("PostgreSQL table + findKey, update" + mode).c_str(), records, update);
    std::printf("%-58s %8.1fx / %.1fx\n", "  ratio to set-based (append / update)", append / appendSet, update / updateSet);
    connection.exec("truncate phone");
  }

  const auto dir = std::filesystem::temp_directory_path() / ("harvelo_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ifstream in(std::filesystem::path(HARVELO_SOURCE_DIR) / "docs/turbodb-phonebook.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    sqlite3* db = nullptr;
    sqlite3_open((dir / "phonebook.tdb").c_str(), &db);
    sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  turbodb::TurboTable table;
  table.setDatabaseName(dir.string());
  table.setTableName("phonebook");
  table.setIndexName("id");
  table.open();
  report("TurboDB record loop, append", records, seconds([&] { turboLoop(table, source, ""); }));
  report("TurboDB record loop, update", records, seconds([&] { turboLoop(table, source, " 2"); }));
  table.emptyTable();
  table.beginWriteBatch(1000);
  report("TurboDB record loop, append, groups of 1000", records, seconds([&] { turboLoop(table, source, ""); }));
  report("TurboDB record loop, update, groups of 1000", records, seconds([&] {
           turboLoop(table, source, " 2");
           table.endWriteBatch();
         }));
  table.clearRange();
  int kept = 0;
  report("TurboDB walk clearing markers", records, seconds([&] {
           for (table.first(); !table.eof(); table.next(), ++kept) {
             table.edit();
             table.setText("merker", "");
           }
         }));
  table.close();
  std::filesystem::remove_all(dir);
  connection.disconnect();
  db::PgConnection(admin).exec("DROP DATABASE IF EXISTS harvelo_bench");
  return kept == records ? 0 : 1;
}
