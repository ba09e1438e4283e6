// The built harvelo program run unattended (/AUTO) without a display, as cron would start it: a dBase
// source made here, a PostgreSQL destination on the private server. It opens, runs once and ends with
// the status of the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pg_test_database.h"
#include "run_fixture.h"
#include "temp_dir.h"
#include "test_env.h"

extern char** environ;

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of the program in a folder of its own (its log folder, WorkDir and registries land there) with
// the source table beside it.
class UnattendedProgram {
 public:
  UnattendedProgram() { fs::copy_file(HARVELO_PROGRAM_PATH, dir_ / "harvelo"); }
  const fs::path& folder() const { return dir_.path(); }

  // Runs "harvelo /AUTO /INI:<job file>" without a display; returns its exit status (-1: killed after the
  // deadline or ended by a signal).
  int Run(const std::string& jobText, std::chrono::seconds deadline = std::chrono::seconds(40)) {
    const fs::path jobFile = dir_ / "job.ini";
    std::ofstream(jobFile) << jobText;
    // No display, and registries of its own.
    const auto dropped = [](const std::string& text) {
      for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HARVELO_REGISTRY_"}) {
        if (text.rfind(prefix, 0) == 0) return true;
      }
      return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!dropped(*entry)) environment.emplace_back(*entry);
    }
    environment.push_back("HARVELO_REGISTRY_MACHINE_DIR=" + (dir_ / "machine-registry").string());
    environment.push_back("HARVELO_REGISTRY_USER_DIR=" + (dir_ / "user-registry").string());
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string program = (dir_ / "harvelo").string();
    const std::string iniArgument = "/INI:" + jobFile.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("/AUTO"),
                            const_cast<char*>(iniArgument.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string errorOutput() const { return ReadAll(dir_ / "stderr.txt"); }
  std::string logText() const {
    std::string text;
    if (!fs::is_directory(dir_ / "log")) return text;
    for (const auto& entry : fs::directory_iterator(dir_ / "log")) text += ReadAll(entry.path());
    return text;
  }

 private:
  TempDir dir_;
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
