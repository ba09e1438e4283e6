// Two harvelo processes on one PostgreSQL phone book, and a server that goes away while a run waits for the
// other: the built program run unattended. The processes are brought to the point under test by the
// program's test hooks (HARVELO_TEST_HOOK_*), which say so in a file and wait for one, so that no test relies
// on how fast anything runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log_lines.h"
#include "pg_test_database.h"
#include "private_postgres.h"
#include "program_copy.h"
#include "run_fixture.h"
#include "test_env.h"
#include "wait_until.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

// A copy of harvelo with the dBase source `people` and the job `jobText`, run unattended in a thread of its
// own, with the test hook `hook` ("NAME=value") set when it is not empty.
class HookedRun {
 public:
  HookedRun(const Rows& people, const std::string& jobText, const std::string& hook) {
    WriteDbaseSource(copy_.folder(), people);
    std::ofstream(copy_ / "job.ini") << jobText;
    if (!hook.empty()) copy_.setExtraEnvironment({hook});
  }
  ~HookedRun() { Join(); }

  const ProgramCopy& copy() const { return copy_; }
  void Start() {
    thread_ = std::thread([this] {
      result_ = copy_.run({"/AUTO", "/INI:" + (copy_ / "job.ini").string()}, std::chrono::seconds(180));
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int Status() const { return result_ ? result_->exitStatus : -2; }
  std::string ErrorOutput() const { return result_ ? result_->errorOutput : std::string("(killed)"); }

 private:
  ProgramCopy copy_{HARVELO_PROGRAM_PATH};
  std::thread thread_;
  std::optional<ProgramResult> result_;
};

// The job into the standard phone-book layout (which has no columns sichtbar and quelle).
std::string PhoneBookJob(const PgTestDatabase& database, std::map<std::string, std::string> settings = {}) {
  settings.emplace("Ziel.sichtbares_schluesselfeld", "refcode");
  settings.emplace("Ziel.Quellenfeld", "sourcefield");
  return PostgresJob(database, settings);
}

// Both jobs find the phone book missing and create it at once: the server takes one creation and refuses the
// other, which then finds the table the first made and goes on without an error.
TEST(RunsAndTheServerProgram, TwoRunsCreatingTheMissingPhoneBookTogetherBothEndWithoutErrors) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  TempDir pauses;
  const Rows people{{"1", "Anna"}, {"2", "Berta"}, {"3", "Cleo"}};
  const std::string job = PhoneBookJob(database);
  const fs::path firstPause = pauses / "first", secondPause = pauses / "second";
  HookedRun first(people, job, "HARVELO_TEST_HOOK_PAUSE_TABLE_CREATION=" + firstPause.string());
  HookedRun second(people, job, "HARVELO_TEST_HOOK_PAUSE_TABLE_CREATION=" + secondPause.string());
  first.Start();
  second.Start();
  // Both have found the table missing before either creates it.
  const bool bothPaused = waitUntil([&] {
    return fs::exists(firstPause.string() + ".paused") && fs::exists(secondPause.string() + ".paused");
  });
  std::ofstream(firstPause.string() + ".go") << "go\n";
  std::ofstream(secondPause.string() + ".go") << "go\n";
  first.Join();
  second.Join();
  ASSERT_TRUE(bothPaused) << first.copy().logText() << second.copy().logText();

  for (const HookedRun* run : {&first, &second}) {
    const std::string log = run->copy().logText();
    EXPECT_EQ(run->Status(), 0) << run->ErrorOutput() << log;
    EXPECT_EQ(errMessages(log), std::vector<std::string>{}) << log;
    EXPECT_EQ(run->ErrorOutput(), "") << log;
    EXPECT_NE(log.find("(inf): Process finished without errors\n"), std::string::npos) << log;
  }
  const std::string logs = first.copy().logText() + second.copy().logText();
  EXPECT_NE(logs.find("(ext): \"phone\" created\n"), std::string::npos) << logs;
  EXPECT_NE(logs.find("(ext): \"phone\" was created by another program meanwhile\n"), std::string::npos) << logs;
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name, ',' order by id) from phone"),
            "1=Anna,2=Berta,3=Cleo");
}

// A run waits for the phone book that another run holds (held in its record loop by the test hook); the server
// is stopped meanwhile. The waiting run, which has written nothing, ends with the one line that names the
// server and with 1.
TEST(RunsAndTheServerProgram, AServerStoppedWhileARunWaitsForTheLockEndsItWithTheLostConnectionLine) {
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  database.exec(kPgPhoneTable);
  TempDir pauses;
  Rows people;
  for (int i = 1; i <= 20; ++i) people.push_back({std::to_string(i), "Name" + std::to_string(i)});
  const std::string job = PostgresJob(database, {{"Defaults.Loesche_nicht_vorhandene", "1"}});
  const fs::path holderPause = pauses / "holder";
  HookedRun holder(people, job, "HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK=5:" + holderPause.string());
  HookedRun waiter(people, job, "");
  holder.Start();
  const bool held = waitUntil([&] { return fs::exists(holderPause.string() + ".paused"); });
  waiter.Start();
  const bool waiting =
      held && waitUntil([&] { return waiter.copy().logText().find("is in use by another run") != std::string::npos; });
  server.stop();
  std::ofstream(holderPause.string() + ".go") << "go\n";
  holder.Join();
  waiter.Join();
  ASSERT_TRUE(held) << holder.copy().logText();
  ASSERT_TRUE(waiting) << waiter.copy().logText();
  server.start();

  const std::string log = waiter.copy().logText();
  const std::string line = "The connection to the PostgreSQL server 127.0.0.1:" + database.settings().port +
                           " (database " + database.settings().database + ") was lost: ";
  EXPECT_EQ(waiter.Status(), 1) << waiter.ErrorOutput() << log;
  const std::vector<std::string> errors = errMessages(log);
  ASSERT_EQ(errors.size(), 1u) << log;
  EXPECT_EQ(errors[0].rfind(line, 0), 0u) << log;
  EXPECT_NE(errors[0].find(". The run stops here and deletes nothing"), std::string::npos) << log;
  EXPECT_NE(waiter.ErrorOutput().find("harvelo: " + line), std::string::npos) << waiter.ErrorOutput();
  EXPECT_EQ(log.find("records added"), std::string::npos) << log;
}

}  // namespace
}  // namespace harvelo::test
