// A process killed in the middle of appends or a pack leaves a table that opens and holds every record
// it had posted; one killed between a record and its index leaves a table that the next writer repairs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;

std::vector<FieldDef> fields() { return {{"NAME", 'C', 16, 0}, {"NR", 'N', 8, 0}, {"INFO", 'M', 10, 0}}; }
std::vector<IndexDef> tags() { return {{"NAME", "NAME", "", false, false}, {"NR", "NR", "", false, true}}; }

std::uint32_t killAfterPosts(pid_t pid, int fd, std::uint32_t posts) {
  std::uint32_t last = 0, value = 0;
  while (last < posts && read(fd, &value, sizeof value) == sizeof value) last = value;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fd, &value, sizeof value) == sizeof value) last = value;  // posts reported before the kill
  return last;
}

void expectRecordsUpTo(const std::filesystem::path& path, std::uint32_t posted) {
  DbaseTable t;
  t.open(path, Access::Exclusive);
  ASSERT_GE(t.recordCount(), posted);
  t.setIndexName("NR");
  t.setRange({std::to_string(posted)});
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(t.text("INFO"), std::string(posted % 700, 'm'));
  t.setIndexName("NAME");
  std::uint32_t count = 0;
  for (t.first(); !t.eof(); t.next()) ++count;
  EXPECT_EQ(count, t.physicalRecordCount());
  t.close();
  EXPECT_GE(perlTagEntries(familyPath(path, "mdx"), "NR").size(), posted);
}

TEST(Crash, KilledDuringAppendsLosesNoPostedRecord) {
  for (Access access : {Access::Exclusive, Access::Shared}) {
    TempDir dir;
    auto path = dir / "crash.dbf";
    createTable(path, fields(), tags());
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = startAppender(path, access, pipeFds[1], 700);
    close(pipeFds[1]);
    std::uint32_t posted = killAfterPosts(pid, pipeFds[0], 3000);
    close(pipeFds[0]);
    ASSERT_GE(posted, 3000u);
    expectRecordsUpTo(path, posted);
  }
}

TEST(Crash, KilledDuringPackLeavesTheOldOrTheNewTable) {
  TempDir dir;
  auto path = dir / "pack.dbf";
  createTable(path, fields(), tags());
  {
    DbaseTable t;
    t.open(path, Access::Exclusive);
    for (std::uint32_t i = 1; i <= 20000; ++i) {
      t.append();
      t.setText("NAME", "N" + std::to_string(i));
      t.setText("NR", std::to_string(i));
      t.setText("INFO", "memo " + std::to_string(i));
      t.post();
    }
    t.first();
    t.deleteRecord();
  }
  // Kill the packing child when its progress passes a mark: while copying records, while building the
  // index, and after it reports the end.
  for (int mark : {20, 90, 100}) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      try {
        DbaseTable t;
        t.open(path, Access::Exclusive);
        bool told = false;
        t.pack([&](int percent, const std::string&) {
          if (percent >= mark && !told) {
            told = true;
            char c = 1;
            if (write(pipeFds[1], &c, 1) != 1) _exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(mark == 100 ? 0 : 50));
          }
          return true;
        });
      } catch (...) {
        _exit(2);
      }
      std::this_thread::sleep_for(std::chrono::seconds(5));
      _exit(0);
    }
    close(pipeFds[1]);
    char c = 0;
    ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFds[0]);
    DbaseTable t;
    t.open(path, Access::Exclusive);
    EXPECT_EQ(t.recordCount(), 19999u);
    t.setIndexName("NR");
    t.setRange({"20000"});
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(t.text("INFO"), "memo 20000");
  }
}

// A writer killed after it wrote its record (an edit that changes the keys, or an append) and before any of
// its index blocks leaves the table marked in change. The writer that comes next, while another process keeps
// the table open, repairs it before anything else: that process's next change, its refresh(), or an open
// beside it (a read-only open cannot repair and says so). Afterwards every tag agrees with the records, walked
// by perl, the mark is gone, the process that kept the table open finds the killed writer's record and its
// own next record lands in the repaired index.
TEST(Crash, AWriterKilledBetweenItsRecordAndItsIndexIsRepairedByTheNextWriter) {
  const std::vector<FieldDef> fields{{"NAME", 'C', 16, 0}, {"ORT", 'C', 12, 0}, {"NR", 'N', 8, 0}};
  const std::vector<IndexDef> tags{{"NAME", "NAME", "", false, false},
                                   {"ORTNAME", "ORT+NAME", "", false, false},
                                   {"NR", "NR", "", false, false}};
  const std::vector<TagFields> keys{{"NAME", {{"NAME", 16}}}, {"ORTNAME", {{"ORT", 12}, {"NAME", 16}}}, {"NR", {{"NR", 0}}}};
  const std::vector<std::pair<std::string, std::function<void(DbaseTable&)>>> killedChanges = {
      {"edit", [](DbaseTable& t) {
         ASSERT_TRUE(t.gotoRecord(1));
         t.edit();
         t.setText("NAME", "Zuletzt");
         t.setText("NR", "777");
         t.post();
       }},
      {"append", [](DbaseTable& t) {
         t.append();
         t.setText("NAME", "Zuletzt");
         t.setText("ORT", "Ort");
         t.setText("NR", "777");
         t.post();
       }}};
  const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&, DbaseTable&)>>> nextWriters = {
      {"its next change", [](const std::filesystem::path&, DbaseTable& holder) {
         ASSERT_TRUE(holder.gotoRecord(2));
         holder.edit();
         holder.setText("ORT", "Anderswo");
         holder.post();
       }},
      {"its refresh", [](const std::filesystem::path&, DbaseTable& holder) { holder.refresh(); }},
      {"an open beside it", [](const std::filesystem::path& path, DbaseTable&) {
         DbaseTable reader;
         try {
           reader.open(path, Access::ReadOnly);
           ADD_FAILURE() << "a read-only open took the table marked in change";
         } catch (const DbaseError& e) {
           EXPECT_EQ(e.code(), ErrorCode::IndexOutOfDate) << e.what();
         }
         DbaseTable writer;
         writer.open(path, Access::Shared);
       }}};
  for (const auto& [killed, change] : killedChanges) {
    for (const auto& [next, repair] : nextWriters) {
      SCOPED_TRACE(killed + " killed, repaired by " + next);
      TempDir dir;
      const auto path = dir / "telefon.dbf";
      createTable(path, fields, tags);
      {
        DbaseTable t;
        t.open(path, Access::Exclusive);
        for (int i = 1; i <= 30; ++i) {
          t.append();
          t.setText("NAME", "Name" + std::to_string(i));
          t.setText("ORT", "Ort" + std::to_string(i % 4));
          t.setText("NR", std::to_string(i));
          t.post();
        }
      }
      DbaseTable holder;
      holder.open(path, Access::Shared);
      const std::string outcome = killBeforeItsIndexWrite(path, change);
      if (outcome == "no seccomp filters here") GTEST_SKIP() << "the kernel lets no process filter its own system calls";
      ASSERT_EQ(outcome, "");
      ASSERT_EQ(readFile(path)[14], 1) << "the killed writer's mark";
      repair(path, holder);
      EXPECT_EQ(readFile(path)[14], 0);
      holder.append();
      holder.setText("NAME", "Danach");
      holder.setText("ORT", "Ort");
      holder.setText("NR", "888");
      holder.post();
      const std::uint32_t records = holder.physicalRecordCount();
      holder.setIndexName("NAME");
      holder.setRange({"Zuletzt"});
      EXPECT_EQ(holder.recordCount(), 1u);
      EXPECT_EQ(holder.recNo(), killed == "edit" ? 1u : 31u);
      holder.setIndexName("NR");
      holder.setRange({"888"});
      EXPECT_EQ(holder.recNo(), records);
      holder.close();
      EXPECT_EQ(records, killed == "edit" ? 31u : 32u);
      expectTagsMatchRecords(path, keys);
      DbaseTable t;
      EXPECT_NO_THROW(t.open(path, Access::Exclusive));  // the census finds every tag complete
    }
  }
}

}  // namespace
}  // namespace harvelo::dbase
