// The built harvelo program run unattended (/AUTO) without a display, as cron would start it: a dBase
// source made here, a PostgreSQL destination on the private server. It opens, runs once and ends with
// the status of the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pg_test_database.h"
#include "private_postgres.h"
#include "run_fixture.h"
#include "test_env.h"
#include "unattended_program.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

const Rows kPeople{{"A", "Anna", "Ada", "0301234", ""}, {"B", "Bert", "Ben", "", "01701"}, {"C", "Cleo", "", "", ""}};

// The opening creates the phone-book table; the run fills it; the program ends with 0.
TEST(UnattendedProgram, CleanRunEndsWithStatus0) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  UnattendedProgram harvelo;
  WriteDbaseSource(harvelo.folder(), kPeople);
  const int status = harvelo.Run(
      PostgresJob(database, {{"Ziel.sichtbares_schluesselfeld", "<none>"}, {"Ziel.Quellenfeld", "sourcefield"}}));
  const std::string log = harvelo.logText();
  EXPECT_EQ(status, 0) << harvelo.errorOutput() << log;
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name || '=' || vorname, ',' order by id) from phone"),
            "A=Anna=Ada,B=Bert=Ben,C=Cleo=");
  EXPECT_EQ(database.scalar("select count(*) from phone where sourcefield = 'harveloJOB'"), "3");
  EXPECT_NE(log.find("(inf): 3 records added\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(inf): Process finished without errors\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(inf): Harvelo closed - good bye\n"), std::string::npos) << log;
}

// A found record whose change the server refuses is a record error: the others are written and the
// program ends with 1.
TEST(UnattendedProgram, RecordErrorsEndWithStatus1) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  database.exec("alter table phone add constraint no_bert check (name <> 'Bert')");
  database.exec("insert into phone (id, name) values ('B', 'Old B')");
  UnattendedProgram harvelo;
  WriteDbaseSource(harvelo.folder(), kPeople);
  const int status = harvelo.Run(PostgresJob(database, {}));
  const std::string log = harvelo.logText();
  EXPECT_EQ(status, 1) << harvelo.errorOutput() << log;
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name, ',' order by id) from phone"),
            "A=Anna,B=Old B,C=Cleo");
  EXPECT_NE(log.find("(inf): 1 record could not be processed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(inf): Process is finished. The errors may be a result of locked records\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("(inf): Harvelo closed - good bye\n"), std::string::npos) << log;
}

// The same job started twice at once on a phone book that already holds its records: the second run waits
// for the first, so that the first run's marker reset cannot empty the markers the second has written
// before its delete phase. Every source record is kept, none is added twice, and both end with 0.
class TwoRunsAtOnce : public ::testing::TestWithParam<const char*> {};

TEST_P(TwoRunsAtOnce, KeepEverySourceRecord) {
  const std::string kind = GetParam();
  std::optional<PgTestDatabase> database;
  TempDir data;
  constexpr int kRecords = 3000;
  Rows people;
  for (int i = 1; i <= kRecords; ++i) people.push_back({std::to_string(i), "Name" + std::to_string(i)});
  WriteDbaseSource(data.path(), people);
  std::map<std::string, std::string> settings{{"Quelle.DataBaseName", data.path().string()},
                                              {"Defaults.Loesche_nicht_vorhandene", "1"}};
  std::function<std::string(const std::string&)> count;
  if (kind == "postgres") {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    database.emplace();
    database->exec(kPgPhoneTable);
    database->exec("insert into phone (id, name, merker, quelle) select g::text, 'Old', '', 'harveloJOB' "
                   "from generate_series(1, " + std::to_string(kRecords) + ") g");
    count = [&database](const std::string& where) { return database->scalar("select count(*) from phone" + where); };
  } else {
    CreateTurboDestination(data.path());
    SqliteExec(data.path() / "phone.tdb",
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(kRecords) + ") INSERT INTO phone (id, name, merker, quelle) "
                   "SELECT i, 'Old', '', 'harveloJOB' FROM n");
    settings["Ziel.DataBaseName"] = data.path().string();
    count = [&data](const std::string& where) {
      return SqliteRows(data.path() / "phone.tdb", "select count(*) from phone" + where).at(0).at(0);
    };
  }
  const std::string jobText = kind == "postgres" ? PostgresJob(*database, settings) : JobText(settings);

  UnattendedProgram first, second;
  int firstStatus = -2, secondStatus = -2;
  std::thread firstRun([&] { firstStatus = first.Run(jobText); });
  std::thread secondRun([&] { secondStatus = second.Run(jobText); });
  firstRun.join();
  secondRun.join();

  EXPECT_EQ(firstStatus, 0) << first.errorOutput() << first.logText();
  EXPECT_EQ(secondStatus, 0) << second.errorOutput() << second.logText();
  EXPECT_EQ(count(""), std::to_string(kRecords));
  EXPECT_EQ(count(" where name = 'Name' || id"), std::to_string(kRecords));
  for (const UnattendedProgram* run : {&first, &second}) {
    const std::string log = run->logText();
    EXPECT_NE(log.find("(inf): 0 records added\n"), std::string::npos) << log;
    EXPECT_NE(log.find("(inf): 0 records  deleted\n"), std::string::npos) << log;
  }
}

// Whether an "err" line of the log holds `part`.
bool HasErrLineWith(const std::string& log, const std::string& part) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const auto err = line.find("(err): ");
    if (err != std::string::npos && line.find(part, err) != std::string::npos) return true;
  }
  return false;
}

// Every failure of an unattended run reaches standard error as well as the log, from the start-up to the
// name list, and ends the program with 1; the count lines say what was stored, also when a failure ended the
// run early. The cases run side by side (each waits out the closing part).
TEST(UnattendedProgram, EveryFailureReachesStandardErrorAndEndsWithStatus1) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    const char* sql;  // run on the destination database before
    Rows rows;  // of the source
    std::vector<std::string> said;  // on standard error, and as "err" lines in the log
    std::vector<std::string> logged;  // further log lines
    const char* stored;  // records in the destination afterwards
  };
  const std::map<std::string, std::string> names{{"WendrixNames.aktiv", "1"},
                                                 {"WendrixNames.ininame", "desk"},
                                                 {"WendrixNames.wxnames_name1", "NAME"},
                                                 {"WendrixNames.wxnames_line", "ID"},
                                                 {"WendrixNames.wxnames_line_onlynumbers", "0"},
                                                 {"WendrixNames.wxnames_wxpicture", "0"}};
  const Case cases[] = {
      {"refused append",
       {},
       "alter table phone add constraint no_bert check (name <> 'Bert')",
       kPeople,
       {"violates check constraint \"no_bert\""},
       {"(inf): 2 records added\n", "(inf): 1 record could not be processed\n"},
       "2"},
      {"no data", {}, "", {}, {"No data in source, operation canceled"}, {}, "0"},
      {"missing field",
       {{"Quelle.q2", "FIRMAX"}},
       "",
       kPeople,
       {"Field 'FIRMAX' not found"},
       {"(inf): 0 records added\n"},
       "0"},
      {"name list without its table",
       names,
       "",
       kPeople,
       {"wxnames desk with 3 errors", "relation \"wxnames\" does not exist"},
       {"(inf): 3 records added\n"},
       "3"},
      {"field count",
       {{"Quelle.Anzahl", "40"}},
       "",
       kPeople,
       {"[Quelle] Anzahl 40 is outside 0..39"},
       {"(inf): 3 records added\n"},
       "3"},
  };
  struct Outcome {
    std::unique_ptr<PgTestDatabase> database = std::make_unique<PgTestDatabase>();
    std::unique_ptr<UnattendedProgram> harvelo = std::make_unique<UnattendedProgram>();
    int status = -2;
  };
  std::vector<Outcome> outcomes(std::size(cases));
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Outcome& outcome = outcomes[i];
    outcome.database->exec(kPgPhoneTable);
    if (*cases[i].sql) outcome.database->exec(cases[i].sql);
    WriteDbaseSource(outcome.harvelo->folder(), cases[i].rows);
    runs.emplace_back([&outcome, text = PostgresJob(*outcome.database, cases[i].settings)] {
      outcome.status = outcome.harvelo->Run(text);
    });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome& outcome = outcomes[i];
    const std::string log = outcome.harvelo->logText();
    const std::string& errors = outcome.harvelo->errorOutput();
    EXPECT_EQ(outcome.status, 1) << errors << log;
    for (const std::string& part : cases[i].said) {
      EXPECT_NE(errors.find("harvelo: "), std::string::npos) << errors;
      EXPECT_NE(errors.find(part), std::string::npos) << part << "\n" << errors;
      EXPECT_TRUE(HasErrLineWith(log, part)) << part << "\n" << log;
    }
    for (const std::string& line : cases[i].logged) EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(outcome.database->scalar("select count(*) from phone"), cases[i].stored);
  }
}

// The PostgreSQL server killed while harvelo appends: the run stops at the first failure with one line that
// names the server (not two per remaining record), deletes nothing, counts what the server stored and ends
// with 1. Each server runs here alone, so that killing it leaves the other tests' server alone; a trigger holds
// the appends once the table has 1000 rows until the server is killed. `keyType`: the key column's type, which
// decides whether the writes travel ahead in units (a text column) or go one statement per record.
void KillTheServerMidRun(const std::string& keyType) {
  SCOPED_TRACE(keyType);
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  database.exec(kPgPhoneTable);
  database.exec("alter table phone alter column id type " + keyType);
  database.exec(
      "insert into phone (id, name, merker, quelle) select 'X' || g, 'Old', '', 'harveloJOB' "
      "from generate_series(1, 10) g");
  database.exec(
      "create function hold_appends() returns trigger language plpgsql as $$ begin "
      "if (select count(*) from phone) >= 1000 then perform pg_sleep(600); end if; return null; end $$;"
      "create trigger hold after insert on phone for each statement execute function hold_appends()");
  UnattendedProgram harvelo;
  Rows people;
  for (int i = 1; i <= 3000; ++i) people.push_back({std::to_string(i), "Name" + std::to_string(i)});
  WriteDbaseSource(harvelo.folder(), people);
  std::atomic<int> status = -2;
  // A deadline far beyond what a run needs on a loaded machine (three of these tests at once on one core take
  // 90 s each): it only ends a program that hangs.
  std::jthread run([&] {
    status = harvelo.Run(PostgresJob(database, {{"Defaults.Loesche_nicht_vorhandene", "1"}}), std::chrono::minutes(5));
  });
  bool held = false;
  // Until the appends are held, or the program ended without getting there (at the latest at its deadline).
  while (!held && status == -2) {
    held = database.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep'") == "1";
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The answers of the writes before have reached the program long before; it waits for the held one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.kill();
  run.join();
  ASSERT_TRUE(held) << harvelo.report();
  server.start();

  const std::string log = harvelo.logText();
  const std::string& errors = harvelo.errorOutput();
  EXPECT_EQ(status.load(), 1) << harvelo.report();
  const std::string stored = database.scalar("select count(*) from phone where name like 'Name%'");
  EXPECT_NE(stored, "0");
  EXPECT_NE(log.find("(inf): " + stored + " records added\n"), std::string::npos) << stored << "\n" << log;
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Old'"), "10");
  const std::string named = "connection to the PostgreSQL server 127.0.0.1:" + server.settings().port;
  std::istringstream lines(log);
  int errorLines = 0;
  for (std::string line; std::getline(lines, line);) errorLines += line.find("(err): ") != std::string::npos;
  EXPECT_EQ(errorLines, 1) << log;
  EXPECT_NE(log.find(named), std::string::npos) << log;
  EXPECT_NE(errors.find(named), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Can not open destination"), std::string::npos) << errors;
  EXPECT_EQ(log.find("Delete no longer existing records"), std::string::npos) << log;
}

// Both ways of writing side by side, each on its own server (a failure in a thread must not end the test
// program, which would leave the server running).
TEST(UnattendedProgram, AServerKilledMidRunEndsTheRunWithOneLineAndTrueCounts) {
  const auto killTheServer = [](const char* keyType) {
    try {
      KillTheServerMidRun(keyType);
    } catch (const std::exception& e) {
      ADD_FAILURE() << keyType << ": " << e.what();
    }
  };
  std::jthread ahead(killTheServer, "varchar(50)");
  std::jthread oneByOne(killTheServer, "char(50)");
}

INSTANTIATE_TEST_SUITE_P(Destinations, TwoRunsAtOnce, ::testing::Values("postgres", "turbodb"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace harvelo::test
