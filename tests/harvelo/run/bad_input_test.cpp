// A large ODBC source with bad values into PostgreSQL: good records arrive, bad ones are counted, and since
// records of the source could not be appended, the delete phase removes nothing.
#include <gtest/gtest.h>

#include "pg_test_database.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

TEST(BadInput, TenThousandRecordsWithBadValues) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_postgres", "1"},
                              {"Defaults.source_sql", "1"},
                              {"Defaults.Loesche_nicht_vorhandene", "1"},
                              {"Defaults.Generiere_KPX", "1"}}));
  const std::string sourceName = fixture.job().FSourceName;
  // Every 97th record has a name too long for the destination; others carry control characters, quotes,
  // backslashes and text beyond ASCII.
  const std::filesystem::path sourceFile = fixture.folder() / "source.sqlite";
  SqliteExec(sourceFile,
             "create table people (ID text, NAME text, VORNAME text, BUERO text, MOBIL text);"
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
             "insert into people select printf('K%05d', i), "
             "case when i % 97 = 0 then substr(hex(zeroblob(40)), 1, 60) "
             "     when i % 7 = 0 then 'O''Br\\ien \"' || i || '\"' "
             "     when i % 5 = 0 then 'Ärger ß € 東京 ' || i "
             "     else 'Name ' || i end, "
             "case when i % 13 = 0 then 'tab' || char(9) || 'ctl' || char(1) || char(27) || 'x' else 'V' || i end, "
             "'+49 30 ' || i, '0171 ' || i from n;");
  // 200 records the source still holds (two of them get a name that is too long), 50 it no longer holds.
  database.exec(
      "insert into phone (id, name, merker, quelle) select 'K' || lpad(i::text, 5, '0'), 'Old', '', '" + sourceName +
      "' from generate_series(1, 200) i;"
      "insert into phone (id, name, merker, quelle) select 'V' || i, 'Gone', '', '" + sourceName +
      "' from generate_series(1, 50) i;");
  UseOdbcSqliteSource(fixture.job(), sourceFile, "select * from people");
  UsePostgresDestination(fixture.job(), database);

  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  const int bad = 10000 / 97;
  EXPECT_EQ(fixture.job().FErrorCount, bad);
  EXPECT_TRUE(fixture.job().FHadErrors);
  EXPECT_EQ(fixture.CountLines("Process is finished. The errors may be a result of locked records"), 1);
  EXPECT_EQ(fixture.CountLines(std::to_string(bad) + " records could not be processed"), 1);
  // Nothing was deleted: the destination lacks records the source holds, so the delete phase did not run.
  EXPECT_EQ(database.scalar("select count(*) from phone where id like 'V%'"), "50");
  EXPECT_EQ(database.scalar("select count(*) from phone where id like 'K%'"), std::to_string(10000 - bad + 2));
  EXPECT_EQ(database.scalar("select count(*) from (select id from phone group by id having count(*) > 1) d"), "0");
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name, ',' order by id) from phone "
                            "where id in ('K00097', 'K00194')"),
            "K00097=Old,K00194=Old");
  // Good records arrived exactly as the source holds them.
  EXPECT_EQ(database.scalar("select name || '|' || vorname || '|' || buero || '|' || buero_nr from phone where id = 'K00091'"),
            "O'Br\\ien \"91\"|tab\tctl\x01\x1bx|+49 30 91|493091");
  EXPECT_EQ(database.scalar("select name from phone where id = 'K00010'"), "Ärger ß € 東京 10");
  // Marked, then emptied again by the run that skipped its delete phase.
  EXPECT_EQ(database.scalar("select count(*) from phone where id like 'K%' and (merker <> '' or quelle <> '" +
                            sourceName + "')"),
            "0");
  EXPECT_EQ(fixture.CountLines("(err): The delete phase was skipped because a record that exists in the source could "
                               "not be appended to the destination"),
            1);
  EXPECT_EQ(fixture.CountLines("records deleted"), 0);
}

}  // namespace
}  // namespace harvelo::test
