// harvelo unattended on dBase tables that other processes change while it runs: a source that an export cuts
// short while harvelo reads it, and a phone book that another run of the same job fills meanwhile. The
// tables are read afterwards by python's dbfread and perl's XBase::Index.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/file_byte_lock.h"
#include "dbase_test_support.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;
namespace dbase = harvelo::dbase;
using namespace std::chrono_literals;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Id(int n) {
  std::string digits = std::to_string(n);
  return "D" + std::string(7 - digits.size(), '0') + digits;
}

// An empty copy of the example phone book in `folder`.
fs::path EmptyPhoneBook(const fs::path& folder) {
  for (const char* ext : {"dbf", "dbt", "mdx"})
    fs::copy_file(sourceDir() / "examples" / "dbase-phonebook" / (std::string("phonebook.") + ext),
                  folder / (std::string("phonebook.") + ext));
  return folder / "phonebook.dbf";
}

// Appends records with these IDs (and NAME "Name <ID>") as a run of the job would have written them.
void AppendContacts(const fs::path& table, const std::vector<int>& ids) {
  dbase::DbaseTable t;
  t.open(table, dbase::Access::Shared);
  for (int id : ids) {
    t.append();
    t.setText("ID", Id(id));
    t.setText("NAME", "Name " + Id(id));
    t.post();
  }
}

// The source: ID and NAME, with the tag ID, records in the physical order of `ids`.
fs::path WriteSource(const fs::path& folder, const std::vector<int>& ids) {
  const fs::path path = folder / "quelle.dbf";
  dbase::createTable(path, {{"ID", 'C', 10, 0}, {"NAME", 'C', 30, 0}}, {{"ID", "ID", "", false, false}});
  AppendContacts(path, ids);
  return path;
}

// Cuts the table's file in the middle of the record after the first `records`, as an export that rewrites
// the file in place leaves it for a moment.
void CutAfter(const fs::path& table, std::uint32_t records) {
  dbase::DbaseTable reader;
  reader.open(table, dbase::Access::ReadOnly);
  const auto& header = reader.header();
  const std::uint64_t cut = header.headerLength + std::uint64_t{records} * header.recordLength + header.recordLength / 2;
  reader.close();
  fs::resize_file(table, cut);
}

std::vector<int> Numbers(int count) {
  std::vector<int> ids(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ids[static_cast<std::size_t>(i)] = i;
  return ids;
}

void WriteJob(const fs::path& job, const fs::path& data, const std::string& sourceIndex, bool deletePhase) {
  std::ofstream(job) << "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=" << (deletePhase ? 1 : 0)
                     << "\nBestaetige_Loeschen=0\nFrage_bei_Mehreren=0\nGeneriere_KPX=0\nlog=1\n"
                        "[Quelle]\nDataBaseName="
                     << data.string() << "\nTableName=quelle.dbf\nIndexName=" << sourceIndex
                     << "\nSchluessel=ID\nAnzahl=1\nq1=NAME\n"
                        "[Ziel]\nDataBaseName="
                     << data.string()
                     << "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\nz1=NAME\n";
}

// One program copy with its job on the tables in its folder "daten".
struct JobFolder {
  JobFolder() { fs::create_directories(data); }
  std::vector<std::string> Arguments() const { return {"/AUTO", "/INI:" + (copy.folder() / "job.ini").string()}; }

  ProgramCopy copy{HARVELO_PROGRAM_PATH};
  fs::path data = copy.folder() / "daten";
};

// Waits until the copy's log holds `text`; false after `limit`.
bool LogShows(const ProgramCopy& copy, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!Has(copy.logText(), text)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The exit status of a started program (-1 when a signal ended it, or when it had to be killed).
int ExitStatusOf(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The IDs of the visible records, as dbfread reads them, and the records the tag ID holds, as perl walks it.
std::multiset<std::string> StoredIds(const fs::path& table) {
  std::multiset<std::string> ids;
  std::istringstream rows(dbase::test::dbfreadRows(table, "ID"));
  for (std::string line; std::getline(rows, line);) ids.insert(line);
  return ids;
}

std::size_t TagEntries(const fs::path& table) {
  return dbase::test::perlTagEntries(dbase::familyPath(table, "mdx"), "ID").size();
}

constexpr auto kRunLimit = std::chrono::seconds(90);

// An export that rewrites the source in place cuts it short while harvelo reads it. To land the cut between
// harvelo's opening of the source (which read the header's count of 300 and counted the records) and its
// record loop every time, this process holds the phone book's run lock, as another run would: harvelo opens
// both tables, counts the source and waits for the lock; the source is cut, then the lock is let go. The
// walk then meets the end of the file after 150 of the 300 records (in physical order at record 151, in tag
// order at the first entry of a record past the cut).
TEST(SharedDbaseTables, SourceCutShortWhileItIsReadEndsWithStatus1AndDeletesNothing) {
  struct Case {
    const char* order;
    const char* indexName;
  };
  const std::vector<Case> cases{{"tag ID", "ID"}, {"physical order", ""}};
  std::vector<std::unique_ptr<JobFolder>> folders;
  std::vector<std::optional<FileByteLock>> otherRuns;
  std::vector<pid_t> runs;
  std::vector<int> shuffled = Numbers(300);
  std::reverse(shuffled.begin() + 100, shuffled.end());  // tag order differs from physical order
  for (const Case& c : cases) {
    auto folder = std::make_unique<JobFolder>();
    const fs::path phoneBook = EmptyPhoneBook(folder->data);
    AppendContacts(phoneBook, Numbers(300));  // filled by an earlier run
    WriteSource(folder->data, shuffled);
    WriteJob(folder->copy.folder() / "job.ini", folder->data, c.indexName, true);
    otherRuns.push_back(FileByteLock::tryLock(phoneBook, FileByteLock::kRunLockByte));
    ASSERT_TRUE(otherRuns.back().has_value());
    runs.push_back(folder->copy.start(folder->Arguments()));
    ASSERT_GT(runs.back(), 0);
    folders.push_back(std::move(folder));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].order);
    JobFolder& folder = *folders[i];
    ASSERT_TRUE(LogShows(folder.copy, "is in use by another run", 60s)) << folder.copy.logText();
    CutAfter(folder.data / "quelle.dbf", 150);
    otherRuns[i].reset();
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].order);
    JobFolder& folder = *folders[i];
    const int status = ExitStatusOf(runs[i], kRunLimit);
    const std::string log = folder.copy.logText();
    EXPECT_EQ(status, 1) << readFileText(folder.copy.folder() / "stderr.txt") << log;
    EXPECT_TRUE(Has(log, "(err): The source could not be read to its end")) << log;
    EXPECT_TRUE(Has(log, (folder.data / "quelle.dbf").string() + ": header names 300 records but the file holds 150"))
        << log;
    EXPECT_TRUE(Has(log, "(err): The delete phase was skipped because the source was not read to its end")) << log;
    EXPECT_TRUE(Has(log, "Process is finished. The errors may be a result of locked records")) << log;
    const fs::path phoneBook = folder.data / "phonebook.dbf";
    EXPECT_EQ(StoredIds(phoneBook).size(), 300u);
    EXPECT_EQ(TagEntries(phoneBook), 300u);
  }
}

// The same cut before the run: the opening refuses the source.
TEST(SharedDbaseTables, SourceCutShortBeforeTheRunIsRefusedAtTheOpening) {
  JobFolder folder;
  const fs::path phoneBook = EmptyPhoneBook(folder.data);
  AppendContacts(phoneBook, Numbers(20));
  const fs::path source = WriteSource(folder.data, Numbers(20));
  CutAfter(source, 19);
  WriteJob(folder.copy.folder() / "job.ini", folder.data, "ID", true);
  const auto finished = folder.copy.run(folder.Arguments(), kRunLimit);
  ASSERT_TRUE(finished.has_value()) << folder.copy.logText();
  EXPECT_EQ(finished->exitStatus, 2) << folder.copy.logText();
  EXPECT_TRUE(Has(folder.copy.logText(), "header names 20 records but the file holds 19")) << folder.copy.logText();
  EXPECT_EQ(StoredIds(phoneBook).size(), 20u);
}

// The run that waits for the run lock looks records up in the phone book as the other run left it. This
// process plays the other run: it holds the lock while harvelo opens the empty phone book and waits, and
// fills the phone book meanwhile.
TEST(SharedDbaseTables, RunThatWaitedForTheRunLockFindsWhatTheOtherRunWrote) {
  JobFolder folder;
  const fs::path phoneBook = EmptyPhoneBook(folder.data);
  WriteSource(folder.data, Numbers(200));
  WriteJob(folder.copy.folder() / "job.ini", folder.data, "ID", false);
  std::optional<FileByteLock> otherRun = FileByteLock::tryLock(phoneBook, FileByteLock::kRunLockByte);
  ASSERT_TRUE(otherRun.has_value());
  const pid_t run = folder.copy.start(folder.Arguments());
  ASSERT_GT(run, 0);
  ASSERT_TRUE(LogShows(folder.copy, "is in use by another run", 60s)) << folder.copy.logText();
  AppendContacts(phoneBook, Numbers(200));
  otherRun.reset();
  EXPECT_EQ(ExitStatusOf(run, kRunLimit), 0) << folder.copy.logText();
  const std::string log = folder.copy.logText();
  EXPECT_TRUE(Has(log, "(inf): 200 records processed")) << log;
  EXPECT_TRUE(Has(log, "(inf): 0 records added")) << log;
  const std::multiset<std::string> ids = StoredIds(phoneBook);
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 200u);
  EXPECT_EQ(TagEntries(phoneBook), 200u);
}

// Two runs of one job started together, four times at once: every key stands once in the phone book, and its
// tag holds each record once.
TEST(SharedDbaseTables, TwoRunsOfOneJobStartedTogetherLeaveEveryKeyOnce) {
  constexpr int kPairs = 4;
  std::vector<std::unique_ptr<JobFolder>> folders;
  for (int pair = 0; pair < kPairs; ++pair) {
    auto folder = std::make_unique<JobFolder>();
    EmptyPhoneBook(folder->data);
    WriteSource(folder->data, Numbers(200));
    WriteJob(folder->copy.folder() / "job.ini", folder->data, "ID", false);
    folders.push_back(std::move(folder));
  }
  std::vector<pid_t> runs;
  for (const auto& folder : folders) {
    runs.push_back(folder->copy.start(folder->Arguments()));
    runs.push_back(folder->copy.start(folder->Arguments()));
  }
  for (pid_t run : runs) ASSERT_GT(run, 0);
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    JobFolder& folder = *folders[static_cast<std::size_t>(pair)];
    EXPECT_EQ(ExitStatusOf(runs[2 * static_cast<std::size_t>(pair)], kRunLimit), 0) << folder.copy.logText();
    EXPECT_EQ(ExitStatusOf(runs[2 * static_cast<std::size_t>(pair) + 1], kRunLimit), 0) << folder.copy.logText();
    const fs::path phoneBook = folder.data / "phonebook.dbf";
    const std::multiset<std::string> ids = StoredIds(phoneBook);
    std::multiset<std::string> expected;
    for (int id : Numbers(200)) expected.insert(Id(id));
    EXPECT_EQ(ids, expected) << folder.copy.logText();
    EXPECT_EQ(TagEntries(phoneBook), 200u);
  }
}

}  // namespace
}  // namespace harvelo::test
