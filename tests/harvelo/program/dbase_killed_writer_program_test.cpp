// harvelo into a dBase phone book that another writer left in the middle of a change: that writer was killed
// after it wrote a record's KPX number and before the index. The run that waited for the table repairs the
// index before it reads it (and says so in the log), ends without errors, and every tag agrees with the records.
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "common/files/file_byte_lock.h"
#include "dbase_test_support.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "program_copy.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using harvelo::test::ProgramCopy;
namespace dbase = harvelo::dbase;

std::string Job(const fs::path& data) {
  return "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=0\nBestaetige_Loeschen=0\nGeneriere_KPX=1\n"
         "log=1\n[Quelle]\nDataBaseName=" + data.string() +
         "\nTableName=quelle.dbf\nSchluessel=ID\nAnzahl=2\nq1=NAME\nq2=BUERO\n[Ziel]\nDataBaseName=" + data.string() +
         "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nz1=NAME\nz2=BUERO\n";
}

// The phone book holds 200 contacts without KPX numbers; this test holds the table's run lock while a second
// run starts and waits for it. Meanwhile a writer gives record 1 its KPX number and is killed before its index
// write. Once the lock is free, the waiting run fills the KPX numbers.
TEST(HarveloProgram, DbaseDestinationLeftInAChangeByAKilledWriterIsRepairedByTheWaitingRun) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const fs::path data = copy.folder() / "daten";
  fs::create_directories(data);
  for (const char* member : {"phonebook.dbf", "phonebook.dbt", "phonebook.mdx"})
    fs::copy_file(harvelo::test::sourceDir() / "examples/dbase-phonebook" / member, data / member);
  const fs::path phoneBook = data / "phonebook.dbf";
  // The source and the phone book hold the same 200 contacts.
  dbase::createTable(data / "quelle.dbf", {{"ID", 'C', 10, 0}, {"NAME", 'C', 30, 0}, {"BUERO", 'C', 30, 0}});
  for (const fs::path& table : {data / "quelle.dbf", phoneBook}) {
    dbase::DbaseTable t;
    t.open(table, dbase::Access::Exclusive);
    for (int i = 0; i < 200; ++i) {
      const std::string n = std::to_string(i);
      t.append();
      t.setText("ID", "D" + std::string(7 - n.size(), '0') + n);
      t.setText("NAME", "Name " + n);
      t.setText("BUERO", "030 000" + std::string(4 - n.size(), '0') + n);
      t.post();
    }
  }
  const fs::path job = copy.folder() / "telefon.ini";
  std::ofstream(job) << Job(data);
  auto runLock = harvelo::FileByteLock::tryLock(phoneBook, harvelo::FileByteLock::kRunLockByte);
  ASSERT_TRUE(runLock.has_value());
  const pid_t waiting = copy.start({"/AUTO", "/INI:" + job.string()});
  ASSERT_GT(waiting, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (copy.logText().find("is in use by another run") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string killed = copy.logText().find("is in use by another run") == std::string::npos
                                 ? "the second run did not wait for the table"
                                 : dbase::test::killBeforeItsIndexWrite(phoneBook, [](dbase::DbaseTable& t) {
                                     ASSERT_TRUE(t.gotoRecord(1));
                                     t.edit();
                                     t.setText("BUERO_NR", "00300000000");
                                     t.post();
                                   });
  runLock.reset();
  int status = 0;
  while (waitpid(waiting, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (std::chrono::steady_clock::now() >= deadline) {
    kill(waiting, SIGKILL);
    waitpid(waiting, &status, 0);
  }
  if (killed == "no seccomp filters here") GTEST_SKIP() << "the kernel lets no process filter its own system calls";
  ASSERT_EQ(killed, "");
  const std::string log = copy.logText();
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("Process finished without errors"), std::string::npos) << log;
  EXPECT_NE(log.find("(inf): " + phoneBook.string() +
                     " was left in the middle of a change by a program that ended during it and was repaired: its "
                     "indexes rebuilt"),
            std::string::npos)
      << log;
  EXPECT_EQ(harvelo::test::readFileText(phoneBook)[14], 0) << "the in-change mark";

  const std::vector<dbase::test::TagFields> tags = {
      {"ID", {{"ID", 50}}},           {"NAME", {{"NAME", 50}, {"VORNAME", 50}}}, {"BUERO_NR", {{"BUERO_NR", 30}}},
      {"MOBIL_NR", {{"MOBIL_NR", 30}}}, {"ALTERN_NR", {{"ALTERN_NR", 30}}},       {"PRIVAT_NR", {{"PRIVAT_NR", 30}}}};
  dbase::test::expectTagsMatchRecords(phoneBook, tags);
  // Caller identification finds the contact by its KPX number.
  dbase::DbaseTable t;
  t.open(phoneBook, dbase::Access::Shared);
  EXPECT_EQ(t.physicalRecordCount(), 200u);
  ASSERT_TRUE(t.gotoRecord(1));
  const std::string kpx = t.text("BUERO_NR");
  EXPECT_FALSE(kpx.empty());
  t.setIndexName("BUERO_NR");
  t.setRange({kpx});
  EXPECT_EQ(t.recordCount(), 1u);
  EXPECT_EQ(t.recNo(), 1u);
  t.close();
  EXPECT_NO_THROW(t.open(phoneBook, dbase::Access::Exclusive));
}

}  // namespace
