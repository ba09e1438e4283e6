// The built harvelo program run unattended (/AUTO) without a display, as cron would start it: a dBase
// source made here, a PostgreSQL destination on the private server. It opens, runs once and ends with
// the status of the run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "pg_test_database.h"
#include "program_copy.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

// A copy of the program in a folder of its own (its log folder, WorkDir and registries land there) with
// the source table beside it.
class UnattendedProgram {
 public:
  UnattendedProgram() : copy_(HARVELO_PROGRAM_PATH) {}
  const fs::path& folder() const { return copy_.folder(); }

  // Runs "harvelo /AUTO /INI:<job file>" without a display; returns its exit status (-1: killed after the
  // deadline or ended by a signal).
  int Run(const std::string& jobText, std::chrono::seconds deadline = std::chrono::seconds(40)) {
    const fs::path jobFile = copy_ / "job.ini";
    std::ofstream(jobFile) << jobText;
    const auto finished = copy_.run({"/AUTO", "/INI:" + jobFile.string()}, deadline);
    if (finished) errorOutput_ = finished->errorOutput;
    return finished ? finished->exitStatus : -1;
  }

  const std::string& errorOutput() const { return errorOutput_; }
  std::string logText() const { return copy_.logText(); }

 private:
  ProgramCopy copy_;
  std::string errorOutput_;
};

// The run fixture's dBase job (key ID; NAME, VORNAME, BUERO, MOBIL into name, vorname, buero, mobil) into
// the PostgreSQL test database.
std::string PostgresJob(const PgTestDatabase& database, std::map<std::string, std::string> settings) {
  const PgSettings& s = database.settings();
  std::map<std::string, std::string> all{{"Defaults.DESTINATION_TurboDB", "<none>"},
                                         {"Defaults.DESTINATION_postgres", "1"},
                                         {"Defaults.DESTINATION_postgres_host", s.host},
                                         {"Defaults.DESTINATION_postgres_port", s.port},
                                         {"Defaults.DESTINATION_DBUSER", s.user},
                                         {"Defaults.DESTINATION_DBPW", s.password},
                                         {"Ziel.DataBaseName", s.database}};
  for (auto& [key, value] : settings) all[key] = std::move(value);
  return JobText(all);
}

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

INSTANTIATE_TEST_SUITE_P(Destinations, TwoRunsAtOnce, ::testing::Values("postgres", "turbodb"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace harvelo::test
