// Opening an ODBC source (SQLite ODBC driver, DSN harvelo_sqlite) and an ODBC destination (PostgreSQL ODBC
// driver, DSN harvelo_pg): captions and Start, the empty index name's failing statement, a missing SQL
// file and a refused table name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "opening_fixture.h"
#include "pg_test_connection.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

// A table in the database the harvelo_pg data source points at, dropped afterwards.
class OdbcDestinationTable {
 public:
  OdbcDestinationTable() : name_("opening_odbc_" + std::to_string(getpid())) {
    connection_.setSettings(pgSettingsOf(PgSettings::fromEnvironment()));
    connection_.execScript("drop table if exists " + name_ + "; create table " + name_ +
                           " (id varchar(20) primary key, name varchar(50)); insert into " + name_ +
                           " values ('2', 'Berger'), ('1', 'Abel')");
  }
  ~OdbcDestinationTable() {
    try {
      connection_.execScript("drop table if exists " + name_);
    } catch (...) {
    }
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  db::PgConnection connection_;
};

class OdbcOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    table_ = std::make_unique<OdbcDestinationTable>();
  }

  JobText Job(const std::string& index) {
    JobText text;
    text.set("Defaults", "source_sql", "1")
        .set("Defaults", "DESTINATION_SQL", "1")
        .set("Quelle", "DataBaseName", *envValue("HARVELO_TEST_ODBC_SQLITE_DSN"))
        .set("Quelle", "sql", (queries_.path() / "query.sql").string())
        .set("Ziel", "DataBaseName", *envValue("HARVELO_TEST_ODBC_PG_DSN"))
        .set("Ziel", "TableName", table_->name())
        .set("Ziel", "IndexName", index);
    return text;
  }

  void WriteQuery(const std::string& sql) { std::ofstream(queries_.path() / "query.sql") << sql; }

  TempDir queries_;
  std::unique_ptr<OdbcDestinationTable> table_;
};

TEST_F(OdbcOpening, SqliteSourceAndPostgresDestinationOpenWithTheirCaptions) {
  WriteQuery("select 'Abel' as name, '030 1' as buero union all select 'Berger', '030 2'");
  OpeningJob opened(Job("name"));
  opened.job().Opening();

  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  EXPECT_EQ(opened.caption1(), "Source 2 rec --> harvelo_sqlite " + (queries_.path() / "query.sql").string());
  EXPECT_EQ(opened.caption2(), "Destination --> harvelo_pg\\" + table_->name());
  ASSERT_TRUE(opened.job().Data.Query2 && opened.job().Data.Query2->isOpen());
  opened.job().Data.Query2->first();
  EXPECT_EQ(opened.job().Data.Query2->text("name"), "Abel");
  EXPECT_TRUE(opened.startEnabled());
}

TEST_F(OdbcOpening, EmptyIndexNameIsRefusedNamingTheKey) {
  WriteQuery("select 1 as id");
  OpeningJob opened(Job(""));
  opened.job().Opening();

  EXPECT_FALSE(opened.startEnabled());
  const auto& messages = opened.ui().messages;
  ASSERT_EQ(messages.size(), 1u) << opened.everything();
  EXPECT_EQ(messages[0].rfind("[Ziel] IndexName is empty: ", 0), 0u) << messages[0];
}

TEST_F(OdbcOpening, MissingSqlFileIsReportedWithTheEmptyStatement) {
  OpeningJob opened(Job("name"));
  opened.job().Opening();

  const auto& messages = opened.ui().messages;
  ASSERT_EQ(messages.size(), 2u) << opened.everything();
  EXPECT_EQ(messages[0].rfind("Could not open source harvelo_sqlite\r", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("query.sql"), std::string::npos);
  EXPECT_EQ(messages[1], "");
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(OdbcOpening, RefusedTableNameOpensNothing) {
  WriteQuery("select 1 as id");
  JobText text = Job("name");
  text.set("Ziel", "TableName", table_->name() + "; drop table " + table_->name());
  OpeningJob opened(text);
  opened.job().Opening();

  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind("[Ziel] TableName: Invalid table name", 0), 0u);
  EXPECT_FALSE(opened.job().Data.Query2 && opened.job().Data.Query2->isOpen());
  EXPECT_FALSE(opened.startEnabled());
}

}  // namespace
}  // namespace harvelo::test
