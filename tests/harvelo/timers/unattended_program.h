#pragma once
// The built harvelo program run unattended (/AUTO) without a display, as cron would start it, in a folder of
// its own, and the job file of a dBase source beside it and a PostgreSQL destination on a test database.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "pg_test_database.h"
#include "program_copy.h"
#include "run_fixture.h"

namespace harvelo::test {

// A copy of the program in a folder of its own (its log folder, WorkDir and registries land there) with
// the source table beside it.
class UnattendedProgram {
 public:
  UnattendedProgram() : copy_(HARVELO_PROGRAM_PATH) {}
  const std::filesystem::path& folder() const { return copy_.folder(); }

  // Runs "harvelo /AUTO /INI:<job file>" without a display; returns its exit status (-1: killed after the
  // deadline or ended by a signal).
  int Run(const std::string& jobText, std::chrono::seconds deadline = std::chrono::seconds(40)) {
    const std::filesystem::path jobFile = copy_ / "job.ini";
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
inline std::string PostgresJob(const PgTestDatabase& database, std::map<std::string, std::string> settings) {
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

}  // namespace harvelo::test
