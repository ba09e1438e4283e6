// A process killed in the middle of appends or a pack leaves a table that opens and holds every record
// it had posted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dbase_test_support.h"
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

}  // namespace
}  // namespace harvelo::dbase
