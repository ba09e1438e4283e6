// The Notes loop into a TurboDB phone book: the origin columns of found and new records, and documents
// whose pictures are not asked for or have nowhere to go.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "notes_loop_fixture.h"
#include "db/turbodb/turbo_table.h"

namespace harvelo::test {
namespace {

std::string SqliteScalar(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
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

void SqliteExec(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQLite: " + message);
}

struct TurboNotesRun {
  TurboNotesRun(std::map<std::string, std::string> settings, bool withImageColumn) : fixture([&settings] {
    settings.emplace("Defaults.DESTINATION_postgres", "<none>");
    settings.emplace("Defaults.DESTINATION_TurboDB", "1");
    return settings;
  }()) {
    file = fixture.folder() / "phone.tdb";
    SqliteExec(file, std::string("create table phone (id varchar(60), name varchar(50), vorname varchar(50), "
                                 "buero varchar(30), mobil varchar(30), merker varchar(20), info1 varchar(40), "
                                 "info2 varchar(40), info3 varchar(60), info4 varchar(40), refcode varchar(40)") +
                         (withImageColumn ? ", image blob" : "") + "); create index id on phone (id);");
    auto table = std::make_unique<turbodb::TurboTable>();
    table->setDatabaseName(fixture.folder().string());
    table->setTableName("phone");
    table->setIndexName("id");
    table->open();
    fixture.job().Data.Table4 = std::move(table);
  }
  void Run() {
    fixture.OpenNotes();
    fixture.Run();
  }
  std::string Scalar(const std::string& sql) { return SqliteScalar(file, sql); }

  NotesLoopFixture fixture;
  std::filesystem::path file;
};

TEST(NotesLoopTurboDb, FoundRecordKeepsInfo3AndGetsItsOriginAgain) {
  TurboNotesRun run({}, true);
  run.fixture.store().Add(PersonDocument(1, PictureFormat::Jpeg));
  run.Run();
  const std::string id = UniversalIdOf(1);
  const std::string key = KeyOf(id);
  EXPECT_EQ(run.Scalar("select id || '|' || name || '|' || info1 || '|' || info2 || '|' || info3 || '|' || info4 || "
                       "'|' || refcode || '|' || length(image) from phone"),
            key + "|Name1|" + id + "|names.nsf|" + key + "|People|names.nsf|" + run.Scalar("select length(image) from phone"));
  EXPECT_NE(run.Scalar("select length(image) from phone"), "<NULL>");

  SqliteExec(run.file, "update phone set info1 = 'x', info2 = 'x', info3 = 'kept', info4 = 'x', refcode = 'x'");
  run.Run();
  EXPECT_TRUE(run.fixture.Logged("(inf): 1 record processed"));
  EXPECT_EQ(run.Scalar("select id || '|' || info1 || '|' || info2 || '|' || info3 || '|' || info4 || '|' || refcode "
                       "from phone"),
            key + "|" + id + "|names.nsf|kept|People|names.nsf");
}

TEST(NotesLoopTurboDb, NoPictureWithoutPhotoItemOrImageColumn) {
  {
    TurboNotesRun run({{"QuelleNotes.photo", ""}}, true);
    run.fixture.store().Add(PersonDocument(1, PictureFormat::Png));
    run.Run();
    EXPECT_EQ(run.Scalar("select coalesce(image, '<none>') from phone"), "<none>");
    EXPECT_TRUE(std::filesystem::is_empty(run.fixture.job().FWorkDir / "notes"));
  }
  {
    TurboNotesRun run({}, false);
    run.fixture.store().Add(PersonDocument(1, PictureFormat::Png));
    run.fixture.store().Add(PersonDocument(2));
    run.Run();
    EXPECT_TRUE(run.fixture.Logged("(inf): 2 records added"));
    EXPECT_TRUE(run.fixture.Logged("(inf): Process finished without errors"));
    EXPECT_EQ(run.Scalar("select count(*) from phone"), "2");
  }
}

}  // namespace
}  // namespace harvelo::test
