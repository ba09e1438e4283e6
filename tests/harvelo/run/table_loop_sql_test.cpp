// The record loop into PostgreSQL (libpq) and ODBC destinations, and ODBC sources through both drivers.
#include <gtest/gtest.h>
#include <iostream>

#include "db/dbase/dbase_dataset.h"
#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "private_postgres.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

std::map<std::string, std::string> PostgresSettings(std::map<std::string, std::string> settings = {}) {
  settings.emplace("Defaults.DESTINATION_TurboDB", "<none>");
  settings.emplace("Defaults.DESTINATION_postgres", "1");
  return settings;
}

// A dBase source and a PostgreSQL destination opened through libpq.
struct PostgresRun {
  PostgresRun(const std::map<std::string, std::string>& settings, const Rows& source,
              std::vector<std::string> parameters = {})
      : fixture(JobText(PostgresSettings(settings)), std::move(parameters)) {
    database.exec(kPgPhoneTable);
    WriteDbaseSource(fixture.folder(), source);
    fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
    UsePostgresDestination(fixture.job(), database);
  }
  void Run(run::RunHooks hooks = {}) {
    fixture.ui().yesNoAnswers.push_back(true);
    fixture.Run(std::move(hooks));
  }
  std::string Scalar(const std::string& sql) { return database.scalar(sql); }

  PgTestDatabase database;
  RunFixture fixture;
};

class TableLoopPostgres : public ::testing::Test {
 protected:
  void SetUp() override { HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT"); }
};

TEST_F(TableLoopPostgres, QuoteInKeyIsKeptAndKpxNumbersAreWritten) {
  PostgresRun run({{"Defaults.Generiere_KPX", "1"}, {"Defaults.AKZ", "0"}},
                  {{"O'Neil", "Neil", "", "030 1234", ""}});
  run.Run();
  EXPECT_EQ(run.Scalar("select id || '|' || name || '|' || buero_nr || '|' || coalesce(mobil_nr, '<NULL>') from phone"),
            "O'Neil|Neil|00301234|");
  run.Scalar("update phone set name = 'old'");
  run.Run();  // found again by the key with the quote
  EXPECT_EQ(run.Scalar("select count(*) || ' ' || max(name) from phone"), "1 Neil");
  EXPECT_EQ(run.fixture.CountLines("1 record processed"), 1);
}

TEST_F(TableLoopPostgres, FailedAppendIsCountedAndTheRunGoesOn) {
  const std::string tooLong(35, 'x');
  PostgresRun run({}, {{"1", tooLong}, {"2", "Fine"}});
  run.database.exec("alter table phone alter column name type varchar(20)");
  run.Run();
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name, ',') from phone"), "2=Fine");
  EXPECT_EQ(run.fixture.job().FErrorCount, 1);
  EXPECT_TRUE(run.fixture.job().FHadErrors);
  const auto lines = run.fixture.LogLines();
  const auto keyLine = std::find(lines.begin(), lines.end(), "(inf): 1:");
  ASSERT_NE(keyLine, lines.end());
  EXPECT_EQ((keyLine + 1)->rfind("(err): ", 0), 0u);
  EXPECT_EQ(run.fixture.CountLines("1 record could not be processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("Process is finished. The errors may be a result of locked records"), 1);
}

TEST_F(TableLoopPostgres, FailedEditStillMarksTheRecord) {
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"1", std::string(35, 'y')}, {"2", "Two"}});
  run.database.exec("alter table phone alter column name type varchar(20)");
  run.database.exec("insert into phone (id, name, merker) values ('1', 'Keep', ''), ('2', 'Old', '')");
  int deletes = 0;
  run::RunHooks hooks;
  hooks.deletePhase = [&deletes](engine::Job&) { ++deletes; };
  run.Run(hooks);
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name || '=' || merker, ',' order by id) from phone"),
            "1=Keep=nicht_l,2=Two=nicht_l");
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(run.fixture.job().FErrorCount, 1);
}

TEST_F(TableLoopPostgres, RefusedRecordsAmongManyFailAloneWhileTheirNeighboursAreWritten) {
  // Edits of 1..10 and appends of 11..40 travel together; 5 (edit), 17 and 33 (appends) are refused.
  Rows source;
  for (int i = 1; i <= 40; ++i) {
    const bool refused = i == 5 || i == 17 || i == 33;
    source.push_back({std::to_string(i), refused ? std::string(35, 'x') : "Name" + std::to_string(i)});
  }
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, source);
  run.database.exec("alter table phone alter column name type varchar(20);"
                    "insert into phone (id, name, merker) select g::text, 'Old', '' from generate_series(1, 10) g");
  int deletes = 0;
  run::RunHooks hooks;
  hooks.deletePhase = [&deletes](engine::Job&) { ++deletes; };
  run.Run(hooks);
  // Marked, then emptied again by the run that skipped its delete phase, so that the next run does not take
  // them for seen. Record 5 got its marker alone after its refused change, but not the source name: it is
  // outside the job's scope, which the reset keeps to.
  EXPECT_EQ(run.Scalar("select count(*) from phone where name = 'Name' || id and merker = ''"), "37");
  EXPECT_EQ(run.Scalar("select name || '=' || merker from phone where id = '5'"), "Old=nicht_l");
  EXPECT_EQ(run.fixture.CountLines("(inf): 37 reminder fields resetted"), 1) << run.fixture.LogText();
  EXPECT_EQ(run.Scalar("select count(*) from phone where id in ('17', '33')"), "0");
  EXPECT_EQ(run.fixture.job().FErrorCount, 3);
  EXPECT_EQ(deletes, 0);  // records of the source are missing in the destination: nothing may be deleted
  const auto lines = run.fixture.LogLines();
  for (const std::string key : {"17", "33"}) {
    const auto keyLine = std::find(lines.begin(), lines.end(), "(inf): " + key + ":");
    ASSERT_NE(keyLine, lines.end()) << key;
    EXPECT_EQ((keyLine + 1)->rfind("(err): ERROR:  value too long", 0), 0u) << *(keyLine + 1);
  }
  // The two refused appends, the reason of the refused change of record 5 (logged once) and the skipped
  // delete phase.
  EXPECT_EQ(run.fixture.Lines("err").size(), 4u);
  EXPECT_EQ(run.fixture.CountLines("(err): The delete phase was skipped because a record that exists in the source "
                                   "could not be appended to the destination"),
            1);
  EXPECT_EQ(run.fixture.CountLines("A record could not be changed: ERROR:  value too long for type character "
                                   "varying(20) (first record: key 5)"),
            1);
  // The counts say what the server took: the refused writes are the errors.
  EXPECT_EQ(run.fixture.CountLines("28 records added"), 1);
  EXPECT_EQ(run.fixture.CountLines("9 records processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("3 records could not be processed"), 1);
}

// A unique index the key lookup does not see refuses the append of "Abel" beside "abel": the run must not
// then delete "abel", which it could not mark.
TEST_F(TableLoopPostgres, RefusedAppendLeavesTheOldRecordInPlace) {
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"Abel", "Abel"}, {"Berg", "Berg"}});
  run.database.exec("create unique index phone_id_ci on phone (lower(id));"
                    "insert into phone (id, name, merker) values ('abel', 'Old', ''), ('gone', 'Gone', '')");
  run.Run();
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name, ',' order by id collate \"C\") from phone"),
            "Berg=Berg,abel=Old,gone=Gone");
  EXPECT_EQ(run.fixture.job().FErrorCount, 1);
  EXPECT_EQ(run.fixture.CountLines("(err): The delete phase was skipped because a record that exists in the source "
                                   "could not be appended to the destination"),
            1);
}

// A key column whose collation finds "abel" equal to "Abel" is looked up by the server, which finds the
// record, instead of in memory, which would not.
TEST_F(TableLoopPostgres, KeyColumnWithANonDeterministicCollationIsLookedUpByTheServer) {
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"Abel", "New"}});
  run.database.exec("create collation caseless (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
                    "alter table phone alter column id type varchar(50) collate caseless;"
                    "insert into phone (id, name, merker) values ('abel', 'Old', '')");
  run.Run();
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name || '=' || merker, ',') from phone"), "abel=New=nicht_l");
  EXPECT_EQ(run.fixture.CountLines("1 record processed"), 1);
  EXPECT_EQ(run.fixture.CountLines("0 records added"), 1);
}

TEST_F(TableLoopPostgres, UnmarkableRecordBlocksTheDeletePhase) {
  // The marker column is too short for the marker: the record can be neither changed nor marked.
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"1", "One"}});
  run.database.exec("alter table phone alter column merker type varchar(3); insert into phone (id, name) values ('1', 'Old')");
  int deletes = 0;
  run::RunHooks hooks;
  hooks.deletePhase = [&deletes](engine::Job&) { ++deletes; };
  run.Run(hooks);
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(run.fixture.Lines("err"),
            (std::vector<std::string>{"A record could not be changed: ERROR:  value too long for type character "
                                      "varying(3) (first record: key 1)",
                                      "The delete phase was skipped because a record that exists in the source "
                                      "could not be marked in the destination"}));
}

// The server refuses the reset of the markers after the deletes: an unattended run ends with status 1.
TEST_F(TableLoopPostgres, FailingResetEndsTheUnattendedRunWithStatus1) {
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}}, {{"1", "One"}}, {"/AUTO"});
  run.database.exec("insert into phone (id, name, merker, quelle) values ('2', 'Gone', '', 'harveloJOB');"
                    "create function refuse_reset() returns trigger language plpgsql as $$ begin "
                    "if new.merker = '' and old.merker = 'nicht_l' then raise exception 'no reset here'; end if; "
                    "return new; end $$;"
                    "create trigger phone_refuse_reset before update on phone for each row "
                    "execute function refuse_reset();");
  run.Run(run::DefaultRunHooks());
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || merker, ',') from phone"), "1=nicht_l");
  EXPECT_EQ(run.fixture.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  EXPECT_EQ(run.fixture.CountLines("1 record deleted"), 1);
  EXPECT_EQ(run.fixture.CountLines("Process is finished. The errors may be a result of locked records"), 1);
  EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 0);
}

TEST_F(TableLoopPostgres, DuplicatesAreMarkedAndReviewedOnTheMatchingRows) {
  PostgresRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}, {"Defaults.Frage_bei_Mehreren", "1"}},
                  {{"A", "Anna"}, {"K", "Fresh", "", "040 1"}, {"B", "Bert"}});
  run.database.exec("insert into phone (id, name, merker) values ('K', 'One', ''), ('K', 'Two', ''), ('L', 'Lost', '')");
  std::vector<std::string> names;
  run.fixture.ui().onReview = [&names](engine::DuplicateReview& review) {
    for (int i = 0; i < review.MatchCount(); ++i) names.push_back(review.Row(i).at(1));
    review.Synch(0);
    review.Delete(1);
  };
  int deletes = 0;
  run::RunHooks hooks;
  hooks.deletePhase = [&deletes](engine::Job&) { ++deletes; };
  run.Run(hooks);
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name || '=' || coalesce(buero, '') || '=' || merker, ',' "
                       "order by id, name) from phone"),
            "A=Anna==nicht_l,B=Bert==nicht_l,K=Fresh=040 1=nicht_lnicht_l,L=Lost==");
  EXPECT_EQ(run.fixture.job().FDuplicateCount, 1);
  EXPECT_EQ(run.fixture.job().FDeletedCount, 1);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(run.fixture.CountLines("2 records added"), 1);
  EXPECT_EQ(run.fixture.CountLines("1 record processed"), 1);
}

TEST_F(TableLoopPostgres, KeyColumnsThatCompareByTheirTypeFindTheirRecords) {
  // A key column of fixed width pads its values and an integer key column drops leading zeros: the server's
  // comparison finds the stored record where the texts differ.
  struct Case {
    std::string type, sourceKey;
  };
  for (const Case& c : {Case{"char(10)", "42"}, Case{"integer", "042"}}) {
    SCOPED_TRACE(c.type);
    PostgresRun run({}, {{c.sourceKey, "New"}});
    run.database.exec("alter table phone alter column id type " + c.type + " using id::" + c.type +
                      "; insert into phone (id, name) values ('42', 'Old')");
    run.Run();
    EXPECT_EQ(run.Scalar("select count(*) || ' ' || max(name) from phone"), "1 New");
    EXPECT_EQ(run.fixture.CountLines("1 record processed"), 1);
  }
}

TEST_F(TableLoopPostgres, SourceKeyRepeatedFindsTheRecordAppendedJustBefore) {
  PostgresRun run({}, {{"1", "First"}, {"1", "Second"}, {"1", "Third"}});
  run.Run();
  EXPECT_EQ(run.Scalar("select count(*) || ' ' || max(name) from phone"), "1 Third");
  EXPECT_EQ(run.fixture.CountLines("1 record added"), 1);
  EXPECT_EQ(run.fixture.CountLines("2 records processed"), 1);
}

TEST_F(TableLoopPostgres, ColumnNamesOfTheJobMatchWithoutRegardToCase) {
  PostgresRun run({{"Ziel.Schluessel", "ID"}, {"Ziel.z1", "NAME"}, {"Ziel.Merkerfeld", "Merker"},
                   {"Ziel.sichtbares_schluesselfeld", "SICHTBAR"}, {"Defaults.Loesche_nicht_vorhandene", "1"}},
                  {{"1", "New"}, {"2", "Two"}});
  run.database.exec("insert into phone (id, name) values ('1', 'Old')");
  run::RunHooks hooks;
  hooks.deletePhase = [](engine::Job&) {};
  run.Run(hooks);
  EXPECT_EQ(run.Scalar("select string_agg(id || '=' || name || '=' || merker || '=' || sichtbar, ',' order by id) "
                       "from phone"),
            "1=New=nicht_l=1,2=Two=nicht_l=2");
  EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 1);
}

// Records the job appends or edits while the delete option is off get an empty marker, never NULL (a NULL
// marker is never deleted), so that they leave the destination with the source once the option is on; a
// row of another program with a NULL marker keeps its exemption. Through libpq and through ODBC.
TEST(TableLoopSql, OwnRecordsNeverGetANullMarker) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  for (const char* destinationSwitch : {"Defaults.DESTINATION_postgres", "Defaults.DESTINATION_SQL"}) {
    SCOPED_TRACE(destinationSwitch);
    PgTestDatabase database;
    database.exec(kPgPhoneTable);
    RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"}, {destinationSwitch, "1"}}));
    database.exec("insert into phone (id, name, merker, quelle) values ('B', 'Old', null, '" +
                  fixture.job().FSourceName + "'), ('Z', 'Other program', null, '" + fixture.job().FSourceName + "')");
    if (std::string(destinationSwitch) == "Defaults.DESTINATION_SQL") {
      db::OdbcConnectSettings destination;
      destination.connectionString = "DSN=" + *envValue("HARVELO_TEST_ODBC_PG_DSN") + ";Database=" + database.name();
      fixture.job().Data.Hdbc2 = std::make_unique<db::OdbcConnection>(destination);
      fixture.job().Data.Query2 = std::make_unique<db::OdbcQuery>(*fixture.job().Data.Hdbc2);
    } else {
      UsePostgresDestination(fixture.job(), database);
    }
    const auto runWith = [&fixture](const Rows& source, bool deleteOption) {
      fixture.job().Data.Table1.reset();
      WriteDbaseSource(fixture.folder(), source);
      fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
      fixture.ui().SetChecked(engine::Control::CheckBox1, deleteOption);
      fixture.ui().yesNoAnswers.push_back(true);
      fixture.Run(run::DefaultRunHooks());
    };
    const std::string markers = "select string_agg(id || '=' || coalesce(merker, '<NULL>'), ',' order by id) from phone";
    runWith({{"A", "Anna"}, {"B", "Bert"}}, false);
    EXPECT_EQ(database.scalar(markers), "A=,B=,Z=<NULL>") << fixture.LogText();
    runWith({{"B", "Bert"}}, true);
    EXPECT_EQ(database.scalar(markers), "B=,Z=<NULL>") << fixture.LogText();
  }
}

// ODBC source through the SQLite driver, ODBC destination through the PostgreSQL driver.
class TableLoopOdbc : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  }
};

TEST_F(TableLoopOdbc, QuoteInKeyBecomesPercentOnAnOdbcDestination) {
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_SQL", "1"},
                              {"Defaults.source_sql", "1"}}));
  const std::filesystem::path sourceFile = fixture.folder() / "source.sqlite";
  SqliteExec(sourceFile,
             "create table people (ID text, NAME text, VORNAME text, BUERO text, MOBIL text);"
             "insert into people values ('O''Neil', 'Neil', 'Ö', '1', '2');");
  UseOdbcSqliteSource(fixture.job(), sourceFile, "select * from people");
  auto& data = fixture.job().Data;
  db::OdbcConnectSettings destination;
  destination.connectionString = "DSN=" + *envValue("HARVELO_TEST_ODBC_PG_DSN") + ";Database=" + database.name();
  data.Hdbc2 = std::make_unique<db::OdbcConnection>(destination);
  data.Query2 = std::make_unique<db::OdbcQuery>(*data.Hdbc2);
  for (int run = 0; run < 2; ++run) {
    fixture.ui().yesNoAnswers.push_back(true);
    fixture.Run();
  }
  EXPECT_EQ(database.scalar("select count(*) || ' ' || max(id) || ' ' || max(sichtbar) || ' ' || max(vorname) from phone"),
            "1 O%Neil O%Neil Ö");
  EXPECT_EQ(fixture.CountLines("1 record processed"), 1);
  EXPECT_EQ(fixture.ui().Text(engine::Control::Label2), "Destination --> " + fixture.job().Hdbc2.DataSource + "\\phone");
}

// Column names outside ASCII through the SQLite driver, which has no wide-character calls: the job's
// source fields are found, with select * and by name.
TEST_F(TableLoopOdbc, SourceColumnsWithUmlautsThroughTheSqliteDriver) {
  for (const char* sql : {"select * from adressen", "select \"Schlüssel\", Name, \"Straße\" from adressen"}) {
    PgTestDatabase database;
    database.exec(kPgPhoneTable);
    RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                                {"Defaults.DESTINATION_postgres", "1"},
                                {"Defaults.source_sql", "1"},
                                {"Quelle.Schluessel", "Schlüssel"},
                                {"Quelle.Anzahl", "2"},
                                {"Quelle.q1", "Name"},
                                {"Quelle.q2", "Straße"}}));
    const std::filesystem::path sourceFile = fixture.folder() / "source.sqlite";
    SqliteExec(sourceFile,
               "create table adressen (\"Schlüssel\" text, Name text, \"Straße\" text);"
               "insert into adressen values ('K1', 'Müller', 'Hauptstraße 1'), ('K2', 'Öztürk', 'Gießweg 2');");
    UseOdbcSqliteSource(fixture.job(), sourceFile, sql);
    UsePostgresDestination(fixture.job(), database);
    fixture.ui().yesNoAnswers.push_back(true);
    fixture.Run();
    EXPECT_EQ(database.scalar("select string_agg(id || '|' || name || '|' || vorname, ';' order by id) from phone"),
              "K1|Müller|Hauptstraße 1;K2|Öztürk|Gießweg 2")
        << sql << "\n" << fixture.LogText();
    EXPECT_EQ(fixture.CountLines("Process finished without errors"), 1) << fixture.LogText();
  }
}

// The PostgreSQL server behind the ODBC destination killed mid-run (at the 20th of 60 records): the loop stops
// at the first failure that says so (a connection exception of the driver), with one err line that names the
// data source, the count lines of what the server stored and no delete phase.
TEST_F(TableLoopOdbc, ALostConnectionEndsTheRunWithOneLineNamingTheDataSource) {
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  database.exec(kPgPhoneTable);
  database.exec("insert into phone (id, name, merker) values ('X', 'Old', '')");
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_SQL", "1"},
                              {"Defaults.Loesche_nicht_vorhandene", "1"}}));
  Rows people;
  for (int i = 1; i <= 60; ++i) people.push_back({std::to_string(100 + i), "Name" + std::to_string(i)});
  WriteDbaseSource(fixture.folder(), people);
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  const PgSettings& s = database.settings();
  db::OdbcConnectSettings destination;
  const std::string dsn = *envValue("HARVELO_TEST_ODBC_PG_DSN");
  destination.connectionString = "DSN=" + dsn + ";Servername=" + s.host + ";Port=" + s.port +
                                 ";Database=" + s.database + ";Username=" + s.user + ";Password=" + s.password;
  auto& data = fixture.job().Data;
  data.Hdbc2 = std::make_unique<db::OdbcConnection>(destination);
  data.Query2 = std::make_unique<db::OdbcQuery>(*data.Hdbc2);
  int calls = 0;
  fixture.ui().onPendingMessages = [&] {
    if (++calls == 20) server.kill();
  };
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();
  fixture.ui().onPendingMessages = nullptr;
  server.start();

  const std::vector<std::string> errors = fixture.Lines("err");
  ASSERT_EQ(errors.size(), 1u) << fixture.LogText();
  EXPECT_EQ(errors[0].rfind("The connection to the ODBC data source " + dsn + " was lost: ", 0), 0u)
      << errors[0];
  EXPECT_NE(errors[0].find(". The run stops here and deletes nothing"), std::string::npos) << errors[0];
  const std::string stored = database.scalar("select count(*) from phone where name like 'Name%'");
  EXPECT_NE(stored, "0");
  EXPECT_EQ(fixture.CountLines(stored + " records added"), 1) << stored << "\n" << fixture.LogText();
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Old'"), "1");
}

}  // namespace
}  // namespace harvelo::test
