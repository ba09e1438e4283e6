// A run holds its destination from its first write to its last: a run that finds the destination held by
// another run waits for it, and ends without writing when the wait is over first.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/files/file_byte_lock.h"
#include "db/dbase/dbase_dataset.h"
#include "db/postgres/pg_connection.h"
#include "db/turbodb/turbo_table.h"
#include "pg_test_database.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using namespace std::chrono_literals;

const Rows kPeople{{"1", "Abel"}, {"2", "Berger"}};

// An unattended TurboDB run (so that its exit status is set).
struct TurboDbRun {
  TurboDbRun() : fixture(JobText({}), {"/AUTO"}, false) {
    WriteDbaseSource(fixture.folder(), kPeople);
    CreateTurboDestination(fixture.folder());
  }
  void Run(std::chrono::milliseconds wait) {
    fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
    fixture.job().Data.Table4 = OpenTurboDestination(fixture.folder());
    run::RunHooks hooks = run::DefaultRunHooks();
    hooks.destinationLockWait = wait;
    fixture.Run(hooks);
  }
  std::size_t Records() { return SqliteRows(fixture.folder() / "phone.tdb", "select id from phone").size(); }
  RunFixture fixture;
};

TEST(DestinationLock, BusyTurboDbDestinationEndsTheRunWithoutWriting) {
  TurboDbRun run;
  auto otherRun = FileByteLock::tryLock(run.fixture.folder() / "phone.tdb", FileByteLock::kRunLockByte);
  ASSERT_TRUE(otherRun.has_value());
  run.Run(300ms);

  EXPECT_EQ(run.Records(), 0u);
  EXPECT_EQ(run.fixture.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  const auto errors = run.fixture.Lines("err");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("phone.tdb is busy: another run works on it. This run ends without writing"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(run.fixture.CountLines("Process finished without errors"), 0);
}

TEST(DestinationLock, RunWaitsForTheOtherRunAndThenWrites) {
  TurboDbRun run;
  auto otherRun = FileByteLock::tryLock(run.fixture.folder() / "phone.tdb", FileByteLock::kRunLockByte);
  ASSERT_TRUE(otherRun.has_value());
  std::thread otherRunEnds([&otherRun] {
    std::this_thread::sleep_for(600ms);
    otherRun.reset();
  });
  run.Run(20s);
  otherRunEnds.join();

  EXPECT_EQ(run.Records(), 2u);
  EXPECT_EQ(run.fixture.job().GetExitStatus(), engine::ExitStatus::Success);
  EXPECT_EQ(run.fixture.CountLines("is in use by another run; waiting up to 20 seconds for it"), 1);
  EXPECT_EQ(run.fixture.CountLines("is free; the run goes on"), 1);
  // Released after its last write: the next run takes the lock at once.
  EXPECT_TRUE(FileByteLock::tryLock(run.fixture.folder() / "phone.tdb", FileByteLock::kRunLockByte).has_value());
}

TEST(DestinationLock, PostgresDestinationHeldByAnotherRunsSession) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  const std::map<std::string, std::string> postgres{{"Defaults.DESTINATION_TurboDB", "<none>"},
                                                    {"Defaults.DESTINATION_postgres", "1"}};
  RunFixture first(JobText(postgres));
  UsePostgresDestination(first.job(), database);
  run::DestinationLock held = run::DestinationLock::Take(first.job(), 0ms);

  RunFixture second(JobText(postgres), {"/AUTO"}, false);
  WriteDbaseSource(second.folder(), kPeople);
  second.job().Data.Table1 = OpenDbaseSource(second.folder());
  UsePostgresDestination(second.job(), database);
  run::RunHooks hooks = run::DefaultRunHooks();
  hooks.destinationLockWait = 300ms;
  second.Run(hooks);
  EXPECT_EQ(database.scalar("select count(*) from phone"), "0");
  EXPECT_EQ(second.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  EXPECT_EQ(second.CountLines("\\phone is busy: another run works on it. This run ends without writing"), 1);

  held.Release();
  second.job().Data.Table1 = OpenDbaseSource(second.folder());
  UsePostgresDestination(second.job(), database);
  second.Run(hooks);
  EXPECT_EQ(database.scalar("select count(*) from phone"), "2");
  EXPECT_EQ(second.job().GetExitStatus(), engine::ExitStatus::Success);
}

}  // namespace
}  // namespace harvelo::test
