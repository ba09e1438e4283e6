#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../db/turbodb/sqlite_test_file.h"

#include "db/odbc/odbc_query.h"
#include "pg_test_database.h"
#include "temp_dir.h"
#include "test_env.h"

using harvelo::db::DataSetError;
using harvelo::db::OdbcConnection;
using harvelo::db::OdbcConnectSettings;
using harvelo::db::OdbcCursorLibrary;
using harvelo::db::OdbcError;
using harvelo::db::OdbcQuery;
using harvelo::test::PgTestDatabase;

namespace {

// The SQLite ODBC data source, pointed at a database file of this test.
class OdbcSqliteSource : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
    file_ = dir_ / "source.sqlite";
    harvelo::test::sqliteExec(file_,
               "create table people (id integer primary key, name varchar(50), city text, note text);"
               "insert into people values (1, 'Müller', 'Köln', 'Grüße ÄÖÜ äöü ß €');"
               "insert into people values (2, 'O''Neil', 'Dublin', '');"
               "insert into people values (3, 'Brontë', 'Haworth', null);");
    OdbcConnectSettings settings;
    settings.connectionString =
        "DSN=" + *harvelo::test::envValue("HARVELO_TEST_ODBC_SQLITE_DSN") + ";Database=" + file_.string();
    connection_.setSettings(settings);
  }
  harvelo::test::TempDir dir_;
  std::filesystem::path file_;
  OdbcConnection connection_;
};

TEST_F(OdbcSqliteSource, ReadsAllRowsWithUmlautsAndNulls) {
  OdbcQuery query(connection_);
  query.setSql("select * from people order by id");
  query.open();
  EXPECT_EQ(query.recordCount(), 3);
  EXPECT_EQ(connection_.dataSourceName(), "harvelo_sqlite");
  std::vector<std::string> names;
  for (query.first(); !query.eof(); query.next()) names.push_back(query.text("NAME"));
  EXPECT_EQ(names, (std::vector<std::string>{"Müller", "O'Neil", "Brontë"}));
  query.first();
  EXPECT_EQ(query.text("note"), "Grüße ÄÖÜ äöü ß €");
  query.next();
  EXPECT_EQ(query.value("note"), std::string());
  query.next();
  EXPECT_FALSE(query.value("note").has_value());
}

TEST_F(OdbcSqliteSource, BoundParametersSelectExactly) {
  OdbcQuery query(connection_);
  query.setSql("select id, city from people where name = ?");
  for (auto [name, city] : std::vector<std::pair<std::string, std::string>>{
           {"O'Neil", "Dublin"}, {"Müller", "Köln"}, {"x' or '1'='1", ""}}) {
    query.close();
    query.setParams({name});
    query.open();
    if (city.empty()) {
      EXPECT_EQ(query.recordCount(), 0) << name;
    } else {
      ASSERT_EQ(query.recordCount(), 1) << name;
      EXPECT_EQ(query.text("city"), city);
    }
  }
}

TEST_F(OdbcSqliteSource, CursorLibrarySettingAndPlainDsnConnection) {
  OdbcConnectSettings settings = connection_.settings();
  settings.cursors = OdbcCursorLibrary::UseOdbc;
  OdbcConnection withCursorLibrary(settings);
  OdbcQuery query(withCursorLibrary);
  query.setSql("select name, note from people where id > ? order by id");
  query.setParams({"1"});
  query.open();
  EXPECT_EQ(query.recordCount(), 2);
  EXPECT_EQ(query.text("name"), "O'Neil");
  query.next();
  EXPECT_EQ(query.text("name"), "Brontë");
  EXPECT_FALSE(query.value("note").has_value());

  OdbcConnectSettings byDsn;  // SQLConnect with the DSN's own database file
  byDsn.dataSourceName = *harvelo::test::envValue("HARVELO_TEST_ODBC_SQLITE_DSN");
  OdbcConnection plain(byDsn);
  EXPECT_EQ(plain.exec("create table if not exists dsn_check (a int)"), 0);
  EXPECT_TRUE(plain.isConnected());
}

TEST_F(OdbcSqliteSource, LongValuesArriveWholeInBothCursorModes) {
  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "ä😀x";  // crosses many read chunks, surrogate pairs included
  for (auto cursors : {OdbcCursorLibrary::UseDriver, OdbcCursorLibrary::UseOdbc}) {
    OdbcConnectSettings settings = connection_.settings();
    settings.cursors = cursors;
    OdbcConnection connection(settings);
    connection.exec("delete from people where id = 9");
    connection.exec("insert into people (id, name, note) values (9, 'long', ?)", {longText});
    OdbcQuery query(connection);
    query.setSql("select note from people where id = 9");
    query.open();
    EXPECT_EQ(query.text("note"), longText);
  }
}

TEST_F(OdbcSqliteSource, EditableThroughTheSqliteDriverToo) {
  OdbcQuery query(connection_);
  query.setSql("select * from people where city = ?");
  query.setParams({"Köln"});
  query.setUpdateTable("people");  // key: the table's primary key, from the driver
  query.open();
  query.edit();
  query.setText("city", "Düsseldorf");
  query.post();
  query.append();
  query.setText("id", "4");
  query.setText("name", "Zoë");
  query.post();
  OdbcQuery check(connection_);
  // The literal in the statement text must reach the driver as UTF-8, as the bound values do.
  check.setSql("select name || '@' || city from people where city = 'Düsseldorf' or id = 4 order by id");
  check.open();
  ASSERT_EQ(check.recordCount(), 2);
  EXPECT_EQ(check.value(check.fields()[0].name), "Müller@Düsseldorf");
  check.next();
  EXPECT_FALSE(check.value(check.fields()[0].name).has_value());  // NULL city
}

// Column names outside ASCII arrive as the driver gives them, in both cursor modes, with select * as well as
// by name.
TEST_F(OdbcSqliteSource, ColumnNamesWithUmlauts) {
  harvelo::test::sqliteExec(file_,
                            "create table adressen (\"Schlüssel\" text primary key, \"Straße\" text, "
                            "\"Ort\" text);"
                            "insert into adressen values ('k1', 'Hauptstraße 1', 'Köln');");
  for (auto cursors : {OdbcCursorLibrary::UseDriver, OdbcCursorLibrary::UseOdbc}) {
    OdbcConnectSettings settings = connection_.settings();
    settings.cursors = cursors;
    OdbcConnection connection(settings);
    for (const char* sql : {"select * from adressen", "select \"Straße\", \"Schlüssel\" from adressen"}) {
      OdbcQuery query(connection);
      query.setSql(sql);
      query.open();
      ASSERT_EQ(query.recordCount(), 1) << sql;
      EXPECT_EQ(query.text("Straße"), "Hauptstraße 1") << sql;
      EXPECT_EQ(query.text("STRAßE"), "Hauptstraße 1") << sql;
      EXPECT_EQ(query.text("Schlüssel"), "k1") << sql;
    }
  }
}

TEST_F(OdbcSqliteSource, ErrorsCarryTheSqlStateAndTheDriversMessage) {
  OdbcQuery query(connection_);
  query.setSql("select * from no_such_table");
  try {
    query.open();
    FAIL() << "expected OdbcError";
  } catch (const OdbcError& e) {
    EXPECT_FALSE(e.sqlState().empty());
    EXPECT_NE(std::string(e.what()).find("no such table: no_such_table"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(query.isOpen());
}

// The PostgreSQL ODBC data source, pointed at a database of this test, as an editable destination.
class OdbcPgDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    database_ = std::make_unique<PgTestDatabase>();
    database_->exec(
        "create table phone (name varchar(50), id varchar(50), prio int default 5, image bytea, "
        "merker varchar(255), uid serial primary key);"
        "insert into phone (name, id, merker) values ('Alt', 'k1', 'nicht_l'), ('Weg', 'k2', ''), ('Auch weg', 'k3', '')");
    settings_.connectionString =
        "DSN=" + *harvelo::test::envValue("HARVELO_TEST_ODBC_PG_DSN") + ";Database=" + database_->name();
    connection_.setSettings(settings_);
  }
  std::string scalar(const std::string& sql) { return database_->scalar(sql); }

  std::unique_ptr<PgTestDatabase> database_;
  OdbcConnectSettings settings_;
  OdbcConnection connection_;
};

TEST_F(OdbcPgDestination, LookupEditAppendAndDeleteByPrimaryKey) {
  OdbcQuery query(connection_);
  query.setUpdateTable("phone");
  query.setSql("select * from phone where id = ?");
  query.setParams({"k1"});
  query.open();
  ASSERT_EQ(query.recordCount(), 1);
  query.edit();
  query.setText("name", "Jürgen O'Neil");
  query.setText("prio", "");  // empty text into a number stores NULL
  query.post();
  EXPECT_EQ(scalar("select name || '|' || coalesce(prio::text, 'null') from phone where id = 'k1'"), "Jürgen O'Neil|null");

  query.close();
  query.setParams({"k9"});
  query.open();
  EXPECT_EQ(query.recordCount(), 0);
  const std::string picture("\xff\xd8\x00\x01", 4);
  query.append();
  query.setText("id", "k9");
  query.setText("name", "Ärger Ölmühle");
  query.loadBlob("image", picture);
  query.post();
  EXPECT_EQ(scalar("select name || '|' || encode(image, 'hex') || '|' || prio from phone where id = 'k9'"),
            "Ärger Ölmühle|ffd80001|5");

  query.refresh();  // the server's serial shows after a refresh
  EXPECT_EQ(query.text("uid"), scalar("select uid from phone where id = 'k9'"));
  EXPECT_EQ(query.value("image"), picture);
  query.deleteCurrent();
  EXPECT_EQ(scalar("select count(*) from phone where id = 'k9'"), "0");
}

TEST_F(OdbcPgDestination, StatementsReportAffectedRows) {
  EXPECT_EQ(connection_.exec("delete from phone where merker not like ?", {"nicht_l%"}), 2);
  EXPECT_EQ(connection_.exec("update phone set merker = '' where merker = ?", {"nicht_l"}), 1);
  EXPECT_EQ(connection_.exec("delete from phone where id = ?", {"none"}), 0);
  EXPECT_EQ(connection_.exec("update phone set prio = ? where uid = ?", {"7", "1"}), 1);  // numbers as text
  EXPECT_EQ(scalar("select prio from phone where uid = 1"), "7");
}

TEST_F(OdbcPgDestination, WriteBackNeedsAKey) {
  database_->exec("create table nokey (code varchar(10), name text); insert into nokey values ('a', 'x')");
  OdbcQuery query(connection_);
  query.setSql("select * from nokey");
  query.setUpdateTable("nokey");
  query.open();
  query.edit();
  query.setText("name", "y");
  EXPECT_THROW(query.post(), OdbcError);
  query.cancel();
  query.setKeyFields("code");
  query.edit();
  query.setText("name", "y");
  query.post();
  EXPECT_EQ(scalar("select name from nokey"), "y");
}

// The primary key of a table read on a session that the server has ended: the call fails as every statement
// does and says that the connection is lost, instead of answering that the table has no primary key.
TEST_F(OdbcPgDestination, PrimaryKeyOfAnEndedSessionSaysTheConnectionIsLost) {
  database_->exec("create table nokey (code varchar(10))");
  EXPECT_EQ(connection_.primaryKey("phone"), std::vector<std::string>{"uid"});
  EXPECT_TRUE(connection_.primaryKey("nokey").empty());

  harvelo::db::OdbcStatement session(connection_);
  session.execute("select pg_backend_pid()");
  std::vector<harvelo::db::FieldValue> row;
  ASSERT_TRUE(session.fetch(row, session.columns()));
  ASSERT_TRUE(row.at(0).has_value());
  EXPECT_EQ(scalar("select pg_terminate_backend(" + *row[0] + ")"), "t");
  for (int i = 0; i < 1000 && scalar("select count(*) from pg_stat_activity where pid = " + *row[0]) != "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    const std::vector<std::string> keys = connection_.primaryKey("phone");
    FAIL() << "expected OdbcError, got " << keys.size() << " key columns";
  } catch (const OdbcError& e) {
    EXPECT_TRUE(e.connectionLost()) << e.what();
    EXPECT_NE(std::string(e.what()).find("Cannot read the primary key of phone"), std::string::npos) << e.what();
  }
}

TEST_F(OdbcPgDestination, ServerErrorsAndWrongPassword) {
  try {
    connection_.exec("select * from missing_table");
    FAIL() << "expected OdbcError";
  } catch (const OdbcError& e) {
    EXPECT_EQ(e.sqlState(), "42P01") << e.what();
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
  }
  OdbcConnectSettings wrong = settings_;
  wrong.user = "postgres";
  wrong.password = "not;the}password";
  OdbcConnection refused(wrong);
  try {
    refused.connect();
    FAIL() << "expected OdbcError";
  } catch (const OdbcError& e) {
    EXPECT_NE(std::string(e.what()).find("password authentication failed"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("not;the}password"), std::string::npos) << e.what();
  }
}

// What the drivers say when the link to the server is gone: a connection exception, a session the server ended
// (a stopped server: the PostgreSQL driver reports 57P01, or HY000 with libpq's words), and nothing else.
TEST(OdbcConnectionLost, ConnectionExceptionsAndEndedSessionsButNotOtherFailures) {
  const struct {
    const char* state;
    const char* message;
    bool lost;
  } cases[] = {
      {"08S01", "SQLPrepareW unable due to the connection lost", true},
      {"08001", "could not connect to server", true},
      {"57P01", "FATAL: terminating connection due to administrator command", true},
      {"57P02", "FATAL: terminating connection due to crash of another server process", true},
      {"57P03", "FATAL: the database system is shutting down", true},
      {"HY000", "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally",
       true},
      {"HY000", "Could not send Query(connection dead)", true},
      {"22001", "ERROR: value too long for type character varying(5)", false},
      {"42703", "ERROR: column \"nosuchcol\" does not exist", false},
      {"57014", "ERROR: canceling statement due to user request", false},
      {"HY000", "ERROR: duplicate key value violates unique constraint", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(harvelo::db::odbcConnectionLost(c.state, c.message), c.lost) << c.state << " " << c.message;
  }
}

}  // namespace
