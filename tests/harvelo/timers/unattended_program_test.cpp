// The built harvelo program run unattended (/AUTO) without a display, as cron would start it: a dBase
// source made here, a PostgreSQL destination on the private server. It opens, runs once and ends with
// the status of the run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace harvelo::test
