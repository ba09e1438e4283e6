// Tables shared between processes: an open that meets a pack or an empty lands on the new files, a copy
// taken while another process writes is a table of one moment, rewritten files keep their owner and mode,
// leftovers of interrupted rewrites go, and a header that counts fewer records than the file holds is
// never written over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;
namespace fs = std::filesystem;

std::vector<FieldDef> fields() { return {{"NAME", 'C', 16, 0}, {"NR", 'N', 8, 0}, {"INFO", 'M', 10, 0}}; }
std::vector<IndexDef> tags() { return {{"NAME", "NAME", "", false, false}, {"NR", "NR", "", false, false}}; }

void fill(const fs::path& path, int records) {
  DbaseTable t;
  t.open(path, Access::Exclusive);
  for (int i = 1; i <= records; ++i) {
    t.append();
    t.setText("NAME", "N" + std::to_string(i));
    t.setText("NR", std::to_string(i));
    t.setText("INFO", "memo " + std::to_string(i));
    t.post();
  }
}

// True once process `pid` holds a descriptor of `file` (the file at that path now).
bool holdsOpen(pid_t pid, const fs::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return false;
  std::error_code ec;
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (fs::directory_iterator it(descriptors, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
      return true;
  }
  return false;
}

// The records perl XBase reads from the .dbf: "NAME|NR" per record that is not deleted.
std::string perlRows(const fs::path& dbf) {
  return runPerl("use XBase; my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
                 " for my $i (0 .. $t->last_record) { my ($del, $name, $nr) = $t->get_record($i, 'NAME', 'NR');"
                 " print \"$name|$nr\\n\" unless $del; }",
                 dbf);
}

// The other process holds the table exclusively; once this process's open has the .dbf open and waits for
// it, the other runs `operation` (a pack or an empty, whose commit puts new files in place) and closes.
// The waiting open must end on the new files: the record it appends is in the table afterwards.
TEST(SharedTables, AnOpenWaitingWhileAPackOrEmptyCommitsLandsOnTheNewFiles) {
  const std::vector<std::pair<std::string, std::function<void(DbaseTable&)>>> operations = {
      {"pack", [](DbaseTable& t) { t.pack(); }}, {"empty", [](DbaseTable& t) { t.emptyTable(); }}};
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    TempDir dir;
    const auto path = dir / "telefon.dbf";
    createTable(path, fields(), tags());
    fill(path, 50);
    {
      DbaseTable t;
      t.open(path, Access::Exclusive);
      t.gotoRecord(3);
      t.deleteRecord();
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      try {
        DbaseTable t;
        t.open(path, Access::Exclusive);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!holdsOpen(self, path)) {
          if (std::chrono::steady_clock::now() > end) _exit(4);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        operation(t);
        t.close();
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    DbaseTable t;
    t.open(path, Access::Shared);  // waits for the other process
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";
    const std::uint32_t before = t.physicalRecordCount();
    EXPECT_EQ(before, what == "pack" ? 49u : 0u);
    t.append();
    t.setText("NAME", "Neu");
    t.setText("NR", "777");
    t.setText("INFO", "neuer memo");
    t.post();
    t.close();

    t.open(path, Access::Exclusive);
    EXPECT_EQ(t.physicalRecordCount(), before + 1);
    t.setIndexName("NR");
    ASSERT_TRUE(t.findKey({"777"}));
    EXPECT_EQ(t.text("INFO"), "neuer memo");
    t.close();
    const std::string rows = perlRows(path);
    EXPECT_NE(rows.find("Neu|777\n"), std::string::npos) << rows;
  }
}

// Another process that appends to the table for as long as this object lives; posts() reads the record
// numbers it posted.
class AppendingProcess {
 public:
  explicit AppendingProcess(const fs::path& path) {
    if (pipe(posts_) != 0) throw std::runtime_error("pipe failed");
    child_ = startAppender(path, Access::Shared, posts_[1], 300);
    close(posts_[1]);
  }
  ~AppendingProcess() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(posts_[0]);
  }
  AppendingProcess(const AppendingProcess&) = delete;
  AppendingProcess& operator=(const AppendingProcess&) = delete;
  int posts() const { return posts_[0]; }

 private:
  int posts_[2] = {-1, -1};
  pid_t child_ = -1;
};

TEST(SharedTables, ACopyTakenWhileAnotherProcessAppendsIsATableOfOneMoment) {
  TempDir dir;
  const auto path = dir / "telefon.dbf";
  createTable(path, fields(), tags());
  AppendingProcess appender(path);
  std::uint32_t posted = 0;
  for (int copy = 1; copy <= 6; ++copy) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    const std::uint32_t wanted = 150u * static_cast<std::uint32_t>(copy);
    for (std::uint32_t value = 0; posted < wanted && read(appender.posts(), &value, sizeof value) == sizeof value;)
      posted = value;
    const auto target = dir / ("kopie" + std::to_string(copy) + ".dbf");
    copyTable(path, target);
    DbaseTable t;
    ASSERT_NO_THROW(t.open(target, Access::ReadOnly));  // no repair: not left in a change, index complete
    const std::uint32_t records = t.physicalRecordCount();
    EXPECT_GE(records, posted);
    t.setIndexName("NAME");
    std::uint32_t walked = 0;
    for (t.first(); !t.eof(); t.next()) ++walked;
    EXPECT_EQ(walked, records);
    t.setIndexName("NR");
    t.last();
    EXPECT_EQ(t.text("NR"), std::to_string(records));
    EXPECT_EQ(t.text("INFO"), std::string(records % 300, 'm'));
    t.close();
    EXPECT_EQ(perlTagEntries(familyPath(target, "mdx"), "NR").size(), records);
  }
}

// This process looks up records that another process appended, while that process goes on appending (and
// splits index blocks): blocks the other process added meanwhile are read, never called corrupt, and every
// record posted before the reader's last refresh() is found.
TEST(SharedTables, AReaderBesideAnAppendingProcessFindsThePostedRecordsAndNoCorruptIndex) {
  TempDir dir;
  const auto path = dir / "telefon.dbf";
  createTable(path, fields(), tags());
  AppendingProcess appender(path);
  ASSERT_EQ(fcntl(appender.posts(), F_SETFL, O_NONBLOCK), 0);
  DbaseTable t;
  t.open(path, Access::Shared);
  t.setIndexName("NAME");
  std::uint32_t posted = 0, seen = 0, missed = 0, lookups = 0;
  std::string failure;
  for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < std::chrono::seconds(2);) {
    try {
      if (lookups++ % 20 == 0) {  // as harvelo does after each append
        for (std::uint32_t value = 0; read(appender.posts(), &value, sizeof value) == sizeof value;) posted = value;
        t.refresh();
        seen = posted;
      }
      if (seen == 0) continue;
      const std::uint32_t nr = 1 + (lookups * 7u) % seen;
      t.setRange({"N" + std::to_string(nr * 7919 % 100000)});
      if (t.recordCount() != 1) ++missed;
    } catch (const DbaseError& e) {
      failure = e.what();
      break;
    }
  }
  EXPECT_EQ(failure, "");
  EXPECT_EQ(missed, 0u) << "of " << lookups << " lookups";
  EXPECT_GT(posted, 1000u);
}

struct FileState {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const FileState&) const = default;
};

FileState stateOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

TEST(SharedTables, RewrittenFilesKeepTheOwnerGroupAndModeOfTheFilesTheyReplace) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  const uid_t nobody = 65534;
  const std::vector<std::pair<std::string, std::function<void(DbaseTable&)>>> operations = {
      {"pack", [](DbaseTable& t) { t.pack(); }},
      {"empty", [](DbaseTable& t) { t.emptyTable(); }},
      {"reindex", [](DbaseTable& t) { t.regenerateIndexes(); }}};
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    TempDir dir;
    const auto path = dir / "telefon.dbf";
    createTable(path, fields(), tags());
    fill(path, 20);
    for (const char* ext : {"dbf", "dbt", "mdx"}) ASSERT_EQ(::chmod(familyPath(path, ext).c_str(), 0600), 0);
    ASSERT_EQ(::chown(familyPath(path, "dbt").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(familyPath(path, "mdx").c_str(), 0640), 0);
    const FileState dbf = stateOf(path);
    const FileState dbt = stateOf(familyPath(path, "dbt"));
    const FileState mdx = stateOf(familyPath(path, "mdx"));
    ::umask(022);
    DbaseTable t;
    t.open(path, Access::Exclusive);
    operation(t);
    t.close();
    EXPECT_EQ(stateOf(path), dbf);
    EXPECT_EQ(stateOf(familyPath(path, "dbt")), dbt);
    EXPECT_EQ(stateOf(familyPath(path, "mdx")), mdx);
  }
  // A member that is new to the family takes the .dbf's.
  TempDir dir;
  const auto path = dir / "ohne.dbf";
  createTable(path, {{"NAME", 'C', 10, 0}});
  ASSERT_EQ(::chmod(path.c_str(), 0620), 0);
  ASSERT_EQ(::chown(path.c_str(), nobody, 0), 0);
  DbaseTable t;
  t.open(path, Access::Exclusive);
  t.addIndex({"NAME", "NAME", "", false, false});
  t.close();
  EXPECT_EQ(stateOf(familyPath(path, "mdx")), stateOf(path));
}

TEST(SharedTables, TheNextExclusiveOpenRemovesWhatInterruptedRewritesLeft) {
  TempDir dir;
  const auto path = dir / "telefon.dbf";
  createTable(path, fields(), tags());
  fill(path, 5);
  const std::vector<std::string> leftovers = {"telefon.mdx.tmp4711", "telefon.mdx.new.tmp4712", "telefon.dbf.new",
                                              "telefon.dbt.new"};
  for (const auto& name : leftovers) writeFile(dir / name, "halb");
  writeFile(dir / "telefon.mdx.tmpx", "kein Rest");  // not a name the engine writes
  DbaseTable t;
  t.open(path, Access::Shared);  // alone: it may clear up
  t.close();
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "telefon.mdx.tmpx"));
  EXPECT_EQ(perlRows(path).substr(0, 5), "N1|1\n");
}

// A table whose header counts 10 records while the file holds 100: it opens and shows 10; appends, pack,
// reindex and empty are refused with the number of records beyond the header, and nothing is written. The
// table with tags opens without its index (which holds 100 entries), as the table tool offers for a repair.
// A writer killed between an appended record and its count leaves the table marked in change with one record
// past the count. That record was never part of the table: the next writer drops it, whether it has the table
// alone or opens it beside another open, and appends go on.
TEST(SharedTables, ARecordWhoseAppendBrokeOffBeforeItsCountIsDroppedByTheNextWriter) {
  TempDir dir;
  for (bool indexed : {false, true}) {
    for (bool beside : {false, true}) {
      SCOPED_TRACE(std::string(indexed ? "with tags" : "without tags") + (beside ? ", beside another open" : ", alone"));
      const auto path = dir / ((indexed ? "mit" : "ohne") + std::string(beside ? "_neben" : "") + ".dbf");
      createTable(path, fields(), indexed ? tags() : std::vector<IndexDef>{});
      fill(path, 11);
      DbaseTable holder;
      holder.open(path, Access::Shared);
      // Record 11 written, its count not: the header says 10 and the change is marked.
      std::string bytes = readFile(path);
      const std::uint32_t ten = 10;
      std::memcpy(bytes.data() + 4, &ten, 4);
      bytes[14] = 1;
      writeFile(path, bytes);
      if (!beside) holder.close();
      {
        DbaseTable t;
        t.open(path, Access::Shared);
        EXPECT_EQ(t.recordCount(), 10u);
        t.append();
        t.setText("NAME", "NEU");
        t.setText("NR", "99");
        t.post();
      }
      holder.close();
      DbaseTable t;
      t.open(path, Access::Shared);  // the tags count every record again
      EXPECT_EQ(t.recordCount(), 11u);
      ASSERT_TRUE(t.gotoRecord(11));
      EXPECT_EQ(t.text("NAME"), "NEU");
      t.close();
      EXPECT_EQ(readFile(path)[14], 0) << "the mark stays";
      const std::string rows = perlRows(path);
      EXPECT_EQ(rows.substr(rows.rfind("N10|")), "N10|10\nNEU|99\n");
    }
  }
}

TEST(SharedTables, AHeaderThatCountsFewerRecordsThanTheFileHoldsIsNeverWrittenOver) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::function<void(DbaseTable&)>>> refused = {
      {"append", [](DbaseTable& t) { t.append(); t.setText("NAME", "X"); t.post(); }},
      {"pack", [](DbaseTable& t) { t.pack(); }},
      {"reindex", [](DbaseTable& t) { t.regenerateIndexes(); }},
      {"empty", [](DbaseTable& t) { t.emptyTable(); }}};
  for (bool indexed : {false, true}) {
    const auto path = dir / (indexed ? "mit.dbf" : "ohne.dbf");
    createTable(path, fields(), indexed ? tags() : std::vector<IndexDef>{});
    fill(path, 100);
    std::string bytes = readFile(path);
    const std::uint32_t ten = 10;
    std::memcpy(bytes.data() + 4, &ten, 4);
    writeFile(path, bytes);
    std::vector<std::string> family;
    for (const auto& member : existingFamily(path)) family.push_back(readFile(member));
    for (Access access : {Access::Shared, Access::Exclusive}) {
      for (const auto& [what, operation] : refused) {
        if ((what == "append") == indexed || (access == Access::Shared && what != "append")) continue;
        SCOPED_TRACE(what + (access == Access::Shared ? " shared" : " exclusive"));
        DbaseTable t;
        t.open(path, access, !indexed);
        EXPECT_EQ(t.recordCount(), 10u);
        try {
          operation(t);
          ADD_FAILURE() << what << " went through";
        } catch (const DbaseError& e) {
          EXPECT_NE(std::string(e.what()).find("90 complete records beyond the 10"), std::string::npos) << e.what();
        }
        t.close();
        std::vector<std::string> after;
        for (const auto& member : existingFamily(path)) after.push_back(readFile(member));
        EXPECT_TRUE(after == family) << "a file changed";
      }
    }
  }
}

}  // namespace
}  // namespace harvelo::dbase
