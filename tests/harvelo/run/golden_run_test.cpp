// The traced run of an interactive job: ODBC source, PostgreSQL destination, delete option on, dialling
// location 2 while the current one is 1. The log must read exactly as below.
#include <gtest/gtest.h>

#include <regex>

#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

std::string Masked(const std::string& log) {
  static const std::regex timestamp(R"((^|\n)[0-9][0-9./\-]* [0-9][0-9:]*( [AP]M)? )");
  return std::regex_replace(log, timestamp, "$1<time> ");
}

TEST(GoldenRun, OdbcSourceIntoPostgresWithDeletePhase) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  database.exec(
      "insert into phone (id, name, merker) values ('A', 'Old A', '')");
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_postgres", "1"},
                              {"Defaults.source_sql", "1"},
                              {"Defaults.Loesche_nicht_vorhandene", "1"},
                              {"Defaults.location_index", "2"}}));
  database.exec("insert into phone (id, name, merker, quelle) values ('Z', 'Vanished', '', '" +
                fixture.job().FSourceName + "')");
  const std::filesystem::path sourceFile = fixture.folder() / "source.sqlite";
  SqliteExec(sourceFile,
             "create table people (ID text, NAME text, VORNAME text, BUERO text, MOBIL text);"
             "insert into people values ('A', 'Anna', '', '', ''), ('B', 'Bert', '', '', ''), ('C', 'Cleo', '', '', '');");
  UseOdbcSqliteSource(fixture.job(), sourceFile, "select * from people");
  UsePostgresDestination(fixture.job(), database);
  auto& data = fixture.job().Data;

  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  EXPECT_EQ(fixture.ui().questions, (std::vector<std::string>{"Start process now ?"}));
  EXPECT_EQ(Masked(fixture.LogText()),
            "<time> (inf): Start\n"
            "<time> (inf): Set location from index 1 to 2\n"
            "<time> (inf): Set location from index 2 to 1\n"
            "<time> (inf): 0 duplicates found\n"
            "<time> (inf): 1 record processed\n"
            "<time> (inf): 2 records added\n"
            "<time> (inf): Delete no longer existing records\n"
            "<time> (inf): 1 records deleted\n"
            "<time> (inf): Resetting reminder fields\n"
            "<time> (inf): 3 reminder fields resetted\n"
            "<time> (inf): 1 record deleted\n"
            "<time> (inf): Process finished without errors\n");
  EXPECT_EQ(fixture.ui().statusTexts,
            (std::vector<std::string>{"Processing records in the destination",
                                      "Processing records in the destination finished",
                                      "Deleting no longer existing records", "Resetting reminder fields",
                                      "Deleting no longer existing records finished"}));
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name || '=' || merker, ',' order by id) from phone"),
            "A=Anna=,B=Bert=,C=Cleo=");
  const auto& pg = fixture.job().PSQLDatabase1;
  EXPECT_EQ(fixture.ui().Text(engine::Control::Label2),
            "Destination --> " + pg.host + " " + pg.database + "\\phone");
  for (engine::Control control : {engine::Control::Form, engine::Control::BitBtn1, engine::Control::BitBtn2,
                                  engine::Control::BitBtn3, engine::Control::Beenden1}) {
    EXPECT_TRUE(fixture.ui().IsEnabled(control));
  }
  EXPECT_TRUE(data.PSQLQuery1->isOpen());
  EXPECT_EQ(data.PSQLQuery1->recordCount(), 3);
}

}  // namespace
}  // namespace harvelo::test
