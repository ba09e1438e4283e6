// The built program, unattended, killed by strace at each rename of file system entries it makes while its
// CSV import empties the staging table, drops its indexes and builds them again: the next run of the job
// imports, finds the staging table with its index and synchronises the phone book.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

// The n-th rename of each run kills it (n = 1, 2, ...), up to a run that makes no n-th rename and ends on its
// own: every place between the import's first and last rename is hit once.
TEST(KilledImport, NextRunBuildsTheStagingIndexAgainAndSynchronises) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is missing (scripts/install-deps.sh --tests)";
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
    ImportFolder& folder = *folders[static_cast<std::size_t>(killed[i] - 1)];
    EXPECT_EQ(ExitStatusOf(again[i]), 0) << folder.copy.logText();
    EXPECT_NE(folder.copy.logText().find("Process finished without errors"), std::string::npos)
        << folder.copy.logText();
    const std::vector<std::string> staged = ReadColumn(folder.staging, "ID");
    EXPECT_EQ(std::set<std::string>(staged.begin(), staged.end()), Expected());
    EXPECT_EQ(staged.size(), static_cast<std::size_t>(kContacts));
    // perl walks the tag the job reads the staging table in.
    const auto entries = dbase::test::perlTagEntries(dbase::familyPath(folder.staging, "mdx"), "ID");
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(kContacts));
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    const std::vector<std::string> written =
        Lines(dbase::test::dbfreadRows(folder.copy.folder() / "phonebook.dbf", "ID"));
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), Expected());
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kContacts));
  }
}

}  // namespace
}  // namespace harvelo::test
