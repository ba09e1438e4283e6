// The built program, unattended, killed by strace at each rename of file system entries it makes while its
// CSV import empties the staging table, drops its indexes and builds them again, and between deleting the
// index file and writing the table's header: the next run of the job imports, finds the staging table with
// its index and synchronises the phone book. Tables that are not the import's own stay refused without their
// index file.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "import_fixture.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kContacts = 30;

std::string Id(int n) { return "K" + std::to_string(1000 + n); }

// A job folder: the program, a staging table with the tags NAME, NAMEVOR and ID, a CSV file, and an empty
// copy of the example dBase phone book as destination.
struct ImportFolder {
  ImportFolder() {
    auto indexes = StagingIndexes();
    indexes.push_back({"ID", "ID", "", false, false});
    CreateStagingTable(staging, indexes);
    for (const char* ext : {"dbf", "dbt", "mdx"})
      fs::copy_file(sourceDir() / "examples" / "dbase-phonebook" / (std::string("phonebook.") + ext),
                    copy.folder() / (std::string("phonebook.") + ext));
    std::string csv;
    for (int i = 0; i < kContacts; ++i) csv += "Name" + std::to_string(i) + ";Vorname;" + Id(i) + "\n";
    WriteFile(copy.folder() / "kontakte.csv", csv);
    const std::string folder = copy.folder().string();
    WriteFile(copy.folder() / "job.ini",
              "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\nGeneriere_KPX=0\n"
              "log=1\n[CSV]\naktiv=1\npfad=" + folder + "/kontakte.csv\ncount=2\nNAME=1\nVORNAME=2\nID=3\n"
              "[Quelle]\nDataBaseName=" + folder + "\nTableName=staging.dbf\nIndexName=ID\nSchluessel=ID\n"
              "Anzahl=1\nq1=NAME\n[Ziel]\nDataBaseName=" + folder +
              "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\nz1=NAME\n");
  }
  std::vector<std::string> Arguments() const { return {"/AUTO", "/INI:" + (copy.folder() / "job.ini").string()}; }

  ProgramCopy copy{HARVELO_PROGRAM_PATH};
  fs::path staging = copy.folder() / "staging.dbf";
};

int ExitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> Expected() {
  std::set<std::string> ids;
  for (int i = 0; i < kContacts; ++i) ids.insert(Id(i));
  return ids;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasStrace() { return fs::exists("/usr/bin/strace"); }

#define REQUIRE_STRACE()                                                                   \
  if (!HasStrace()) {                                                                      \
    if (runningUnderCi()) FAIL() << "strace is missing (scripts/install-deps.sh --tests)"; \
    GTEST_SKIP() << "strace is missing (scripts/install-deps.sh --tests)";                 \
  }

// Checks what the run after a killed one left: exit 0, every contact once in the staging table, its tag ID
// as perl XBase walks it, and in the phone book as dbfread reads it.
void ExpectSynchronised(const ImportFolder& folder, int exitStatus) {
  EXPECT_EQ(exitStatus, 0) << folder.copy.logText();
  EXPECT_NE(folder.copy.logText().find("Process finished without errors"), std::string::npos)
      << folder.copy.logText();
  const std::vector<std::string> staged = ReadColumn(folder.staging, "ID");
  EXPECT_EQ(std::set<std::string>(staged.begin(), staged.end()), Expected());
  EXPECT_EQ(staged.size(), static_cast<std::size_t>(kContacts));
  const auto entries = dbase::test::perlTagEntries(dbase::familyPath(folder.staging, "mdx"), "ID");
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(kContacts));
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  const std::vector<std::string> staging = Lines(dbase::test::dbfreadRows(folder.staging, "ID"));
  EXPECT_EQ(std::set<std::string>(staging.begin(), staging.end()), Expected());
  const std::vector<std::string> written =
      Lines(dbase::test::dbfreadRows(folder.copy.folder() / "phonebook.dbf", "ID"));
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), Expected());
  EXPECT_EQ(written.size(), static_cast<std::size_t>(kContacts));
}

// Byte 28 of a .dbf header: whether the table has a production index.
int ProductionIndexFlag(const fs::path& dbf) {
  std::ifstream in(dbf, std::ios::binary);
  in.seekg(28);
  return in.get();
}

// One line of an strace log (-f): the process, the call and its arguments.
struct TracedCall {
  std::string pid;
  std::string name;
  std::string arguments;
};

std::vector<TracedCall> ReadTrace(const fs::path& traceLog) {
  std::vector<TracedCall> calls;
  std::ifstream in(traceLog);
  const std::regex call(R"(^(\d+) +(\w+)\((.*))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, call)) calls.push_back({m[1], m[2], m[3]});
  }
  return calls;
}

bool Among(const std::string& name, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A place of the staging index's drop and rebuild to kill the import at: a call of `syscalls`, the first one
// after the previous place that `matches`, made by the process that deleted the index file; and what the
// kill leaves of the index file and the header's production-index flag.
struct KillPoint {
  const char* name;
  std::vector<std::string> syscalls;
  std::regex matches;
  bool indexFileLeft;
  int productionIndexFlag;
};

// Where each place lies in a traced run: for each, its number among the calls of its syscalls that its
// process made (as inject's `when` counts them); 0 for a place the run did not reach.
std::vector<int> FindKillPoints(const std::vector<TracedCall>& calls, const std::vector<KillPoint>& points) {
  std::vector<int> numbers(points.size(), 0);
  std::size_t from = 0;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const KillPoint& point = points[p];
    std::size_t at = from;
    while (at < calls.size() && !(Among(calls[at].name, point.syscalls) &&
                                   (p == 0 || calls[at].pid == calls[from - 1].pid) &&
                                   std::regex_search(calls[at].arguments, point.matches)))
      ++at;
    if (at == calls.size()) break;
    for (std::size_t i = 0; i <= at; ++i)
      if (calls[i].pid == calls[at].pid && Among(calls[i].name, point.syscalls)) ++numbers[p];
    from = at + 1;
  }
  return numbers;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// The n-th rename of each run kills it (n = 1, 2, ...), up to a run that makes no n-th rename and ends on its
// own: every place between the import's first and last rename is hit once.
TEST(KilledImport, NextRunBuildsTheStagingIndexAgainAndSynchronises) {
  REQUIRE_STRACE();
  constexpr int kKillPoints = 10;
  std::vector<std::unique_ptr<ImportFolder>> folders;
  std::vector<pid_t> runs;
  for (int n = 1; n <= kKillPoints; ++n) {
    auto folder = std::make_unique<ImportFolder>();
    folder->copy.setLauncher({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                              "inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(n)});
    runs.push_back(folder->copy.start(folder->Arguments()));
    ASSERT_GT(runs.back(), 0);
    folders.push_back(std::move(folder));
  }
  // Each killed run's job is run again at once, without strace.
  std::vector<int> killed;
  std::vector<pid_t> again;
  for (int n = 1; n <= kKillPoints; ++n) {
    if (ExitStatusOf(runs[static_cast<std::size_t>(n - 1)]) == 0) continue;
    ImportFolder& folder = *folders[static_cast<std::size_t>(n - 1)];
    killed.push_back(n);
    folder.copy.setLauncher({});
    again.push_back(folder.copy.start(folder.Arguments()));
    ASSERT_GT(again.back(), 0);
  }
  // The last run outlived its renames: every rename was a place to kill at.
  ASSERT_FALSE(killed.empty());
  ASSERT_LT(killed.back(), kKillPoints) << folders.back()->copy.logText();

  for (std::size_t i = 0; i < killed.size(); ++i) {
    SCOPED_TRACE("killed at rename " + std::to_string(killed[i]));
    ExpectSynchronised(*folders[static_cast<std::size_t>(killed[i] - 1)], ExitStatusOf(again[i]));
  }
}

// Dropping its last tag deletes the index file, then writes into the header that the table has none; the
// rebuild creates the new index file beside, renames it into place and writes the header again (the rename
// also marks where the header write after it lies). A traced run
// of the job tells where each of these calls lies; a run killed there, then a run without strace.
TEST(KilledImport, NextRunHealsTheStagingTableAfterAKillAroundItsIndexFile) {
  REQUIRE_STRACE();
  const std::regex headerWrite(R"(, 0\) += )");
  const std::vector<KillPoint> points{
      {"unlink of the index file", {"unlink", "unlinkat"}, std::regex(R"(/staging\.mdx")"), true, 1},
      {"header write after the unlink", {"pwrite64"}, headerWrite, false, 1},
      {"creation of the new index file", {"open", "openat", "creat"}, std::regex(R"(/staging\.mdx\.tmp\d+".*O_CREAT)"),
       false, 0},
      {"rename of the new index file into place", {"rename", "renameat", "renameat2"},
       std::regex(R"(/staging\.mdx\.tmp\d+",.*/staging\.mdx")"), false, 0},
      {"header write after that rename", {"pwrite64"}, headerWrite, true, 0},
  };
  ImportFolder traced;
  const fs::path traceLog = traced.copy.folder() / "trace.txt";
  traced.copy.setLauncher({"/usr/bin/strace", "-f", "-qq", "-o", traceLog.string(), "-e",
                           "trace=pwrite64,unlink,unlinkat,open,openat,creat,rename,renameat,renameat2"});
  ASSERT_EQ(ExitStatusOf(traced.copy.start(traced.Arguments())), 0) << traced.copy.logText();
  const std::vector<int> numbers = FindKillPoints(ReadTrace(traceLog), points);

  std::vector<std::unique_ptr<ImportFolder>> folders;
  std::vector<pid_t> runs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_GT(numbers[i], 0) << points[i].name << "\n" << readFileText(traceLog);
    folders.push_back(std::make_unique<ImportFolder>());
    folders.back()->copy.setLauncher({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=" + Joined(points[i].syscalls) +
                                          ":signal=SIGKILL:when=" + std::to_string(numbers[i])});
    runs.push_back(folders.back()->copy.start(folders.back()->Arguments()));
    ASSERT_GT(runs.back(), 0);
  }
  std::vector<pid_t> again;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(points[i].name);
    ImportFolder& folder = *folders[i];
    EXPECT_EQ(ExitStatusOf(runs[i]), -1) << folder.copy.logText();
    EXPECT_EQ(fs::exists(dbase::familyPath(folder.staging, "mdx")), points[i].indexFileLeft);
    EXPECT_EQ(ProductionIndexFlag(folder.staging), points[i].productionIndexFlag);
    folder.copy.setLauncher({});
    again.push_back(folder.copy.start(folder.Arguments()));
    ASSERT_GT(again.back(), 0);
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(points[i].name);
    ExpectSynchronised(*folders[i], ExitStatusOf(again[i]));
  }
  // The header that names a file that is gone: opened in physical order, then healed by the import.
  const std::string log = folders[1]->copy.logText();
  EXPECT_NE(log.find("(its index file " + (folders[1]->copy.folder() / "staging.mdx").string() + " is missing)"),
            std::string::npos) << log;
  EXPECT_NE(log.find("staging.mdx, which was missing; it no longer names it"), std::string::npos) << log;
  EXPECT_NE(log.find("had no index ID; it was built again"), std::string::npos) << log;
}

// A source without an import and a phone book are other programs' tables: without the index file their
// header names, the job is refused naming that file, and the table is left as it was.
TEST(KilledImport, OtherTablesWithoutTheirIndexFileStayRefused) {
  struct Case {
    const char* name;
    const char* table;  // the table whose index file is gone
    bool import;
  };
  for (const Case& c : {Case{"source of another program", "staging", false},
                        Case{"phone book of an importing job", "phonebook", true}}) {
    SCOPED_TRACE(c.name);
    ImportFolder folder;
    if (!c.import) {
      std::string job = readFileText(folder.copy.folder() / "job.ini");
      job.replace(job.find("aktiv=1"), 7, "aktiv=0");
      WriteFile(folder.copy.folder() / "job.ini", job);
    }
    const fs::path dbf = folder.copy.folder() / (std::string(c.table) + ".dbf");
    const fs::path mdx = dbase::familyPath(dbf, "mdx");
    fs::remove(mdx);
    ASSERT_EQ(ProductionIndexFlag(dbf), 1);
    const std::string before = readFileText(dbf);
    const std::string stagingBefore = readFileText(folder.staging);

    const auto result = folder.copy.run(folder.Arguments(), 60s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 2) << folder.copy.logText();
    EXPECT_NE(result->errorOutput.find(mdx.string()), std::string::npos) << result->errorOutput;
    EXPECT_EQ(readFileText(dbf), before);
    EXPECT_EQ(readFileText(folder.staging), stagingBefore);
    EXPECT_FALSE(fs::exists(mdx));
  }
}

}  // namespace
}  // namespace harvelo::test
