// harvelo unattended with the delete phase on, while another process changes the dBase source under the run:
// it edits the field of the tag the run walks (as tablekeeper's grid does, with shared access), or cuts the
// source's memo file. No record whose key the source holds may be deleted from the phone book.
//
// To change the source at a fixed point of the walk every time, the run is held after its 100th record by the
// program's test hook (HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK): it says so in a file and waits for one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "db/postgres/pg_connection.h"
#include "dbase_test_support.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;
namespace dbase = harvelo::dbase;
using namespace std::chrono_literals;

constexpr int kRecords = 200;
constexpr int kPauseAfter = 100;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Id(int n) {
  std::string digits = std::to_string(n);
  return "D" + std::string(7 - digits.size(), '0') + digits;
}

// Appends the contacts 0 .. 199: ID, NAME "Name <ID>" and, when `memo` names a field, "Notiz <ID>" in it.
void AppendContacts(const fs::path& table, const std::string& memo) {
  dbase::DbaseTable t;
  t.open(table, dbase::Access::Shared);
  for (int id = 0; id < kRecords; ++id) {
    t.append();
    t.setText("ID", Id(id));
    t.setText("NAME", "Name " + Id(id));
    if (!memo.empty()) t.setText(memo, "Notiz " + Id(id));
    t.post();
  }
}

// The source quelle.dbf: ID, NAME "Name <ID>" and a memo NOTIZ, tags ID and NAME, records 0 .. 199.
void WriteSource(const fs::path& folder) {
  const fs::path path = folder / "quelle.dbf";
  dbase::createTable(path, {{"ID", 'C', 10, 0}, {"NAME", 'C', 30, 0}, {"NOTIZ", 'M', 10, 0}},
                     {{"ID", "ID", "", false, false}, {"NAME", "NAME", "", false, false}});
  AppendContacts(path, "NOTIZ");
}

// What tablekeeper's grid does to the records 150 .. 199 while the run waits after its 100th record in NAME
// order: NAME becomes "AAA<ID>", so each record moves from ahead of the run's cursor to the front of the tag.
void MoveRecordsBehindTheCursor(const fs::path& source) {
  dbase::DbaseTable t;
  t.open(source, dbase::Access::Shared);
  t.setIndexName("ID");
  for (int id = 150; id < kRecords; ++id) {
    ASSERT_TRUE(t.findKey({Id(id)}));
    t.edit();
    t.setText("NAME", "AAA" + Id(id));
    t.post();
  }
}

// Cuts the source's memo file behind its header: every memo block lies outside it.
void CutMemoFile(const fs::path& source) { fs::resize_file(dbase::familyPath(source, "dbt"), 512); }

// The example phone book (empty) in `folder`, filled with the 200 contacts as an earlier run left them.
fs::path DbasePhoneBook(const fs::path& folder) {
  for (const char* ext : {"dbf", "dbt", "mdx"})
    fs::copy_file(sourceDir() / "examples" / "dbase-phonebook" / (std::string("phonebook.") + ext),
                  folder / (std::string("phonebook.") + ext));
  const fs::path path = folder / "phonebook.dbf";
  AppendContacts(path, "");
  return path;
}

std::multiset<std::string> DbaseIds(const fs::path& table) {
  std::multiset<std::string> ids;
  std::istringstream rows(dbase::test::dbfreadRows(table, "ID"));
  for (std::string line; std::getline(rows, line);) ids.insert(line);
  return ids;
}

std::string SourceSection(const fs::path& data, const std::string& mapped) {
  return "[Quelle]\nDataBaseName=" + data.string() +
         "\nTableName=quelle.dbf\nIndexName=NAME\nSchluessel=ID\nAnzahl=1\nq1=" + mapped + "\n";
}

std::string DbaseJob(const fs::path& data, const std::string& mapped) {
  return "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\nFrage_bei_Mehreren=0\n"
         "Generiere_KPX=0\nlog=1\n" +
         SourceSection(data, mapped) + "[Ziel]\nDataBaseName=" + data.string() +
         "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\nz1=NAME\n";
}

std::string PostgresJob(const fs::path& data, const std::string& mapped, const PgTestDatabase& database) {
  const PgSettings& s = database.settings();
  return "[Defaults]\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" + s.host +
         "\nDESTINATION_postgres_port=" + s.port + "\nDESTINATION_DBUSER=" + s.user +
         "\nDESTINATION_DBPW=" + s.password +
         "\nLoesche_nicht_vorhandene=1\nFrage_bei_Mehreren=0\nGeneriere_KPX=0\nAKZ=\nlog=1\n" +
         SourceSection(data, mapped) + "[Ziel]\nDataBaseName=" + s.database +
         "\nTableName=phone\nIndexName=uid\nSchluessel=id\nMerkerfeld=merker\nz1=name\n";
}

// The phone table of the test's database, as harvelo makes it, with the 200 contacts of an earlier run (whose
// delete phase emptied their markers).
void FillPostgresPhoneBook(const PgTestDatabase& database) {
  db::PgConnection connection(pgSettingsOf(database));
  phonebook::PhoneBookTables tables(connection, [](const std::string&, const std::string&) {});
  ASSERT_TRUE(tables.EnsurePhoneBookTable("phone"));
  database.exec(
      "insert into phone (id, name, merker) select 'D' || lpad(n::text, 7, '0'), "
      "'Name D' || lpad(n::text, 7, '0'), '' from generate_series(0, " +
      std::to_string(kRecords - 1) + ") n");
}

// Runs harvelo /AUTO on the job in `copy`, held after its 100th record until `change` has changed the source.
// Returns the exit status (-1 when a signal ended it or it had to be killed).
template <typename Change>
int RunChangingTheSource(ProgramCopy& copy, const std::string& jobText, Change change) {
  std::ofstream(copy.folder() / "job.ini") << jobText;
  const fs::path pause = copy.folder() / "pause";
  copy.setExtraEnvironment(
      {"HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK=" + std::to_string(kPauseAfter) + ":" + pause.string()});
  const pid_t run = copy.start({"/AUTO", "/INI:" + (copy.folder() / "job.ini").string()});
  EXPECT_GT(run, 0);
  if (run <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + 60s;
  int status = 0;
  bool paused = false;
  while (!(paused = fs::exists(pause.string() + ".paused")) && std::chrono::steady_clock::now() < until) {
    if (waitpid(run, &status, WNOHANG) == run) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(paused) << "the run was not held after record " << kPauseAfter << ":\n" << copy.logText();
  if (paused) {
    change();
    std::ofstream(pause.string() + ".go") << "go\n";
  }
  const auto end = std::chrono::steady_clock::now() + 90s;
  pid_t waited = 0;
  while ((waited = waitpid(run, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  if (waited == 0) {
    kill(run, SIGKILL);
    waitpid(run, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SourceChangedWhileRead : public ::testing::TestWithParam<const char*> {
 protected:
  bool Postgres() const { return std::string(GetParam()) == "PostgreSQL"; }
  void SetUp() override {
    if (Postgres()) HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    fs::create_directories(data_);
    WriteSource(data_);
    if (Postgres()) {
      database_ = std::make_unique<PgTestDatabase>();
      FillPostgresPhoneBook(*database_);
    } else {
      DbasePhoneBook(data_);
    }
  }
  std::string Job(const std::string& mapped) const {
    return Postgres() ? PostgresJob(data_, mapped, *database_) : DbaseJob(data_, mapped);
  }
  // The keys the phone book holds, each as often as it is there.
  std::multiset<std::string> PhoneBookIds() const {
    if (!Postgres()) return DbaseIds(data_ / "phonebook.dbf");
    std::multiset<std::string> ids;
    std::istringstream rows(database_->scalar("select string_agg(id, ',' order by id) from phone"));
    for (std::string id; std::getline(rows, id, ',');) ids.insert(id);
    return ids;
  }
  std::string NameOf(const std::string& id) const {
    if (Postgres()) return database_->scalar("select name from phone where id = '" + id + "'");
    dbase::DbaseTable t;
    t.open(data_ / "phonebook.dbf", dbase::Access::ReadOnly);
    t.setIndexName("ID");
    return t.findKey({id}) ? t.text("NAME") : "<none>";
  }
  static std::multiset<std::string> AllIds() {
    std::multiset<std::string> ids;
    for (int id = 0; id < kRecords; ++id) ids.insert(Id(id));
    return ids;
  }

  ProgramCopy copy_{HARVELO_PROGRAM_PATH};
  fs::path data_ = copy_.folder() / "daten";
  std::unique_ptr<PgTestDatabase> database_;
};

// The records 150 .. 199 move behind the cursor of the walk in NAME order: the loop never meets them, and the
// walk of the keys in physical order before the delete phase takes them down the road of a record.
TEST_P(SourceChangedWhileRead, RecordsMovedBehindTheWalkOfATagAreKept) {
  const int status =
      RunChangingTheSource(copy_, Job("NAME"), [this] { MoveRecordsBehindTheCursor(data_ / "quelle.dbf"); });
  const std::string log = copy_.logText();
  EXPECT_EQ(status, 0) << readFileText(copy_.folder() / "stderr.txt") << log;
  EXPECT_TRUE(Has(log, "(inf): 200 records processed")) << log;
  EXPECT_TRUE(Has(log, "(inf): 0 records added")) << log;
  EXPECT_TRUE(Has(log, "(inf): 0 records  deleted")) << log;
  EXPECT_EQ(PhoneBookIds(), AllIds()) << log;
  EXPECT_EQ(NameOf(Id(150)), "AAA" + Id(150));
  EXPECT_EQ(NameOf(Id(199)), "AAA" + Id(199));
}

// The memo file cut while the source is read: one line names it, the delete phase is skipped, exit status 1.
TEST_P(SourceChangedWhileRead, MemoFileCutWhileReadEndsTheReadAndDeletesNothing) {
  const int status = RunChangingTheSource(copy_, Job("NOTIZ"), [this] { CutMemoFile(data_ / "quelle.dbf"); });
  const std::string log = copy_.logText();
  const std::string errors = readFileText(copy_.folder() / "stderr.txt");
  EXPECT_EQ(status, 1) << errors << log;
  const std::string memo = dbase::familyPath(data_ / "quelle.dbf", "dbt").string();
  EXPECT_TRUE(Has(log, "(err): The source could not be read to its end (100 records read): ")) << log;
  EXPECT_TRUE(Has(log, memo + " block")) << log;
  EXPECT_FALSE(Has(log, "A record could not be changed")) << log;
  EXPECT_TRUE(Has(log, "(err): The delete phase was skipped because the source was not read to its end")) << log;
  EXPECT_LT(std::count(errors.begin(), errors.end(), '\n'), 10) << errors;
  EXPECT_EQ(PhoneBookIds(), AllIds()) << log;
}

INSTANTIATE_TEST_SUITE_P(Destinations, SourceChangedWhileRead, ::testing::Values("dBase", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param) == "dBase" ? "Dbase" : "Postgres"; });

}  // namespace
}  // namespace harvelo::test
