// A run of the program killed in the middle of its record loop, then a normal run: the destination ends
// with every source record exactly once, and nothing the source holds is deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "db/dbase/dbase_dataset.h"
#include "db/turbodb/turbo_table.h"
#include "program_copy.h"
#include "run_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

constexpr int kSourceRecords = 4000;

int CountRows(const std::filesystem::path& file, const std::string& where) {
  try {
    return std::stoi(SqliteRows(file, "select count(*) from phone where " + where).at(0).at(0));
  } catch (const std::exception&) {
    return 0;  // the writer holds the file for a moment
  }
}

TEST(KilledRun, NormalRunAfterAKillLeavesEverySourceRecordOnce) {
  ProgramCopy folder;  // the program, its log and the job's files

  Rows source;
  for (int i = 1; i <= kSourceRecords; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "K%05d", i);
    source.push_back({id, "Name " + std::to_string(i), "V", "030 " + std::to_string(i), ""});
  }
  WriteDbaseSource(folder.folder(), source);
  CreateTurboDestination(folder.folder());
  const std::filesystem::path destination = folder / "phone.tdb";
  SqliteExec(destination,
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100) "
             "insert into phone (id, name, merker) select printf('K%05d', i), 'Old', '' from n;"
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) "
             "insert into phone (id, name, merker) select 'V' || i, 'Gone', '' from n;");
  const std::string jobText = JobText({{"Defaults.Loesche_nicht_vorhandene", "1"},
                                       {"Ziel.Quellenfeld", "<none>"},
                                       {"Quelle.DataBaseName", folder.folder().string()},
                                       {"Ziel.DataBaseName", folder.folder().string()}});
  std::ofstream(folder / "job.ini") << jobText;

  const pid_t child = folder.start({"/AUTO", "/INI:" + (folder / "job.ini").string()});
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int appended = 0;
  while (appended < 300 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    appended = CountRows(destination, "id like 'K%'") - 100;
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";
  const int afterKill = CountRows(destination, "id like 'K%'");
  EXPECT_GT(afterKill, 100);
  EXPECT_LT(afterKill, kSourceRecords);
  EXPECT_EQ(CountRows(destination, "id like 'V%'"), 20);  // the killed run never reached its delete phase

  RunFixture fixture(jobText);
  fixture.job().Data.Table1 = OpenDbaseSource(folder.folder());
  fixture.job().Data.Table4 = OpenTurboDestination(folder.folder());
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  EXPECT_EQ(fixture.CountLines("Process finished without errors"), 1);
  EXPECT_EQ(CountRows(destination, "id like 'K%'"), kSourceRecords);
  EXPECT_EQ(SqliteRows(destination, "select count(distinct id) from phone").at(0).at(0), std::to_string(kSourceRecords));
  EXPECT_EQ(CountRows(destination, "id like 'V%'"), 0);
  EXPECT_EQ(CountRows(destination, "merker <> ''"), 0);
  EXPECT_EQ(SqliteRows(destination, "select name from phone where id = 'K00050'").at(0).at(0), "Name 50");
  EXPECT_EQ(fixture.CountLines("20 records  deleted"), 1);
}

}  // namespace
}  // namespace harvelo::test
