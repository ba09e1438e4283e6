// harvelo unattended with the delete phase on, while another process changes the dBase source under the run
// through the engine with shared access, as tablekeeper's grid, an export or another program does: it edits the
// field of the tag the run walks, cuts the source's memo file, rewrites records (deletes them and appends them
// anew), empties the table and fills it again, appends, re-keys, deletes or recalls records. No record whose key
// the source holds when the run has read it may be deleted from the phone book, nor lose the fields entered
// there by hand. And a run from a tag with a FOR condition or a UNIQUE tag writes the same records with the delete
// option on as with it off.
//
// To change the source at a fixed point of the walk every time, the run is held after its 100th record by the
// program's test hook (HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK): it says so in a file and waits for one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "common/ini/job_file_keys.h"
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

// What the phone book's INFO1 holds for a contact: entered there by hand, never written by a run.
std::string HandEntered(const std::string& id) { return "Hand " + id; }

// Appends the source contact n: ID, NAME "Name <ID>", AKTIV "J" for even n and "N" for odd, NOTIZ "Notiz <ID>".
void AppendContact(dbase::DbaseTable& t, int n) {
  t.append();
  t.setText("ID", Id(n));
  t.setText("NAME", "Name " + Id(n));
  t.setText("AKTIV", n % 2 == 0 ? "J" : "N");
  t.setText("NOTIZ", "Notiz " + Id(n));
  t.post();
}

// The source quelle.dbf with the contacts 0 .. 199 (record n + 1 is contact n) and the tags ID, NAME, AKT (NAME
// for AKTIV = "J": the 100 even contacts) and UAKT (AKTIV, UNIQUE: contacts 0 and 1).
void WriteSource(const fs::path& folder) {
  const fs::path path = folder / "quelle.dbf";
  dbase::createTable(path, {{"ID", 'C', 10, 0}, {"NAME", 'C', 30, 0}, {"AKTIV", 'C', 1, 0}, {"NOTIZ", 'M', 10, 0}},
                     {{"ID", "ID", "", false, false},
                      {"NAME", "NAME", "", false, false},
                      {"AKT", "NAME", "AKTIV = \"J\"", false, false},
                      {"UAKT", "AKTIV", "", true, false}});
  dbase::DbaseTable t;
  t.open(path, dbase::Access::Shared);
  for (int n = 0; n < kRecords; ++n) AppendContact(t, n);
}

// The staging table of a CSV import, staging.dbf (the import's fields, tags NAME and ID), and the CSV file
// kontakte.csv with the contacts 0 .. 199 ("Name <ID>;Vorname;<ID>"), which the import writes into it.
void WriteStagingTableAndCsv(const fs::path& folder) {
  std::vector<dbase::FieldDef> fields;
  for (std::string_view name : jobfile::keys::kImportColumnKeys) fields.push_back({std::string(name), 'C', 60, 0});
  for (const char* name : {"BUERO_NR", "MOBIL_NR", "ALTERN_NR", "PRIVAT_NR"}) fields.push_back({name, 'C', 40, 0});
  dbase::createTable(folder / "staging.dbf", fields,
                     {{"NAME", "NAME", "", false, false}, {"ID", "ID", "", false, false}});
  std::ofstream csv(folder / "kontakte.csv");
  for (int n = 0; n < kRecords; ++n) csv << "Name " << Id(n) << ";Vorname;" << Id(n) << "\n";
}

// The keys the source holds (its records not deleted).
std::set<std::string> SourceIds(const fs::path& source) {
  dbase::DbaseTable t;
  t.open(source, dbase::Access::ReadOnly);
  std::set<std::string> ids;
  for (t.first(); !t.eof(); t.next()) ids.insert(t.text("ID"));
  return ids;
}

// The source opened as another program opens it (shared), standing in the ID tag.
struct SharedSource {
  explicit SharedSource(const fs::path& source) {
    table.open(source, dbase::Access::Shared);
    table.setIndexName("ID");
  }
  // Makes the record of contact n current.
  void Find(int n) { ASSERT_TRUE(table.findKey({Id(n)})) << Id(n); }
  dbase::DbaseTable table;
};

// What tablekeeper's grid does to the records 150 .. 199 while the run waits after its 100th record in NAME
// order: NAME becomes "AAA<ID>", so each record moves from ahead of the run's cursor to the front of the tag.
void MoveRecordsBehindTheCursor(const fs::path& source) {
  SharedSource s(source);
  for (int n = 150; n < kRecords; ++n) {
    s.Find(n);
    s.table.edit();
    s.table.setText("NAME", "AAA" + Id(n));
    s.table.post();
  }
}

// Cuts the source's memo file behind its header: every memo block lies outside it.
void CutMemoFile(const fs::path& source) { fs::resize_file(dbase::familyPath(source, "dbt"), 512); }

// A program that saves a record by deleting it and appending it anew: the contacts 195 .. 199, ahead of the cursor.
void RewriteFiveAheadOfTheCursor(const fs::path& source) {
  SharedSource s(source);
  for (int n = 195; n < kRecords; ++n) {
    s.Find(n);
    s.table.deleteRecord();
    AppendContact(s.table, n);
  }
}

// The same in the staging table, whose records hold ID, NAME and VORNAME.
void RewriteFiveInTheStagingTable(const fs::path& staging) {
  SharedSource s(staging);
  for (int n = 195; n < kRecords; ++n) {
    s.Find(n);
    s.table.deleteRecord();
    s.table.append();
    s.table.setText("ID", Id(n));
    s.table.setText("NAME", "Name " + Id(n));
    s.table.setText("VORNAME", "Vorname");
    s.table.post();
  }
}

// An export that refreshes its table: every record deleted one by one, then the same contacts appended again.
void EmptyAndRefill(const fs::path& source) {
  SharedSource s(source);
  s.table.setIndexName("");
  for (s.table.first(); !s.table.eof();) s.table.deleteRecord();
  for (int n = 0; n < kRecords; ++n) AppendContact(s.table, n);
}

// The new contacts 200 .. 204 (ahead of the cursor in NAME order, past the count the run read at its start).
void AppendFive(const fs::path& source) {
  SharedSource s(source);
  for (int n = kRecords; n < kRecords + 5; ++n) AppendContact(s.table, n);
}

// The contacts 10 .. 14, behind the cursor, get the keys R0000010 .. R0000014.
void RekeyFiveBehindTheCursor(const fs::path& source) {
  SharedSource s(source);
  for (int n = 10; n < 15; ++n) {
    s.Find(n);
    s.table.edit();
    s.table.setText("ID", "R" + Id(n).substr(1));
    s.table.post();
  }
}

void DeleteContacts(const fs::path& source, int from, int to) {
  SharedSource s(source);
  for (int n = from; n < to; ++n) {
    s.Find(n);
    s.table.deleteRecord();
  }
}

// The contacts 30 .. 34, deleted before the run (their rows still in the phone book), recalled while it waits.
void RecallFive(const fs::path& source) {
  SharedSource s(source);
  for (int n = 30; n < 35; ++n) EXPECT_TRUE(s.table.recallRecord(static_cast<std::uint32_t>(n + 1))) << Id(n);
}

// What a job reads and whether it deletes.
struct JobSettings {
  std::string mapped = "NAME";  // the source field mapped into the phone book's NAME
  std::string index = "NAME";  // [Quelle] IndexName
  bool deleteOption = true;
  bool csvImport = false;  // the source is the staging table of the CSV import of kontakte.csv
};

std::string SourceSection(const fs::path& data, const JobSettings& job) {
  const std::string csv = job.csvImport ? "[CSV]\naktiv=1\npfad=" + (data / "kontakte.csv").string() +
                                              "\ncount=3\nNAME=1\nVORNAME=2\nID=3\n"
                                        : "";
  return csv + "[Quelle]\nDataBaseName=" + data.string() +
         "\nTableName=" + (job.csvImport ? "staging.dbf" : "quelle.dbf") + "\nIndexName=" + job.index +
         "\nSchluessel=ID\nAnzahl=1\nq1=" + job.mapped + "\n";
}

std::string DeleteOptionLine(const JobSettings& job) {
  return std::string("Loesche_nicht_vorhandene=") + (job.deleteOption ? "1" : "0") + "\n";
}

std::string DbaseJob(const fs::path& data, const JobSettings& job) {
  return "[Defaults]\nDESTINATION_dbase=1\n" + DeleteOptionLine(job) +
         "Bestaetige_Loeschen=0\nFrage_bei_Mehreren=0\nGeneriere_KPX=0\nlog=1\n" + SourceSection(data, job) +
         "[Ziel]\nDataBaseName=" + data.string() +
         "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\nz1=NAME\n";
}

std::string PostgresJob(const fs::path& data, const JobSettings& job, const PgTestDatabase& database,
                        const std::string& table) {
  const PgSettings& s = database.settings();
  return "[Defaults]\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" + s.host +
         "\nDESTINATION_postgres_port=" + s.port + "\nDESTINATION_DBUSER=" + s.user +
         "\nDESTINATION_DBPW=" + s.password + "\n" + DeleteOptionLine(job) +
         "Frage_bei_Mehreren=0\nGeneriere_KPX=0\nAKZ=\nlog=1\n" + SourceSection(data, job) +
         "[Ziel]\nDataBaseName=" + s.database + "\nTableName=" + table +
         "\nIndexName=uid\nSchluessel=id\nMerkerfeld=merker\nz1=name\n";
}

// The example phone book (empty) in `folder`, with the contacts 0 .. contacts - 1 as an earlier run left them
// and INFO1 entered by hand.
void DbasePhoneBook(const fs::path& folder, int contacts) {
  for (const char* ext : {"dbf", "dbt", "mdx"})
    fs::copy_file(sourceDir() / "examples" / "dbase-phonebook" / (std::string("phonebook.") + ext),
                  folder / (std::string("phonebook.") + ext));
  dbase::DbaseTable t;
  t.open(folder / "phonebook.dbf", dbase::Access::Shared);
  for (int n = 0; n < contacts; ++n) {
    t.append();
    t.setText("ID", Id(n));
    t.setText("NAME", "Name " + Id(n));
    t.setText("INFO1", HandEntered(Id(n)));
    t.post();
  }
}

// The phone table `table` of the test's database, as harvelo makes it, with the contacts 0 .. contacts - 1 of an
// earlier run (whose delete phase emptied their markers) and info1 entered by hand.
void PostgresPhoneBook(const PgTestDatabase& database, const std::string& table, int contacts) {
  db::PgConnection connection(pgSettingsOf(database));
  phonebook::PhoneBookTables tables(connection, [](const std::string&, const std::string&) {});
  ASSERT_TRUE(tables.EnsurePhoneBookTable(table));
  if (contacts == 0) return;
  database.exec("insert into " + table +
                " (id, name, merker, info1) select 'D' || lpad(n::text, 7, '0'), "
                "'Name D' || lpad(n::text, 7, '0'), '', 'Hand D' || lpad(n::text, 7, '0') from generate_series(0, " +
                std::to_string(contacts - 1) + ") n");
}

// A harvelo /AUTO run of a job in a program copy; a held run waits after its 100th record until Go().
class StartedRun {
 public:
  StartedRun(ProgramCopy& copy, const std::string& jobText, bool held) : copy_(copy), pause_(copy.folder() / "pause") {
    std::ofstream(copy.folder() / "job.ini") << jobText;
    if (held) {
      copy.setExtraEnvironment(
          {"HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK=" + std::to_string(kPauseAfter) + ":" + pause_.string()});
    }
    pid_ = copy.start({"/AUTO", "/INI:" + (copy.folder() / "job.ini").string()});
    EXPECT_GT(pid_, 0);
  }
  ~StartedRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;

  // Waits (at most a minute) until the run is held; false (and a failure) when it was not.
  bool WaitUntilHeld() {
    const auto until = std::chrono::steady_clock::now() + 60s;
    bool paused = false;
    while (!(paused = fs::exists(pause_.string() + ".paused")) && std::chrono::steady_clock::now() < until) {
      if (pid_ <= 0 || waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(paused) << "the run was not held after record " << kPauseAfter << ":\n" << copy_.logText();
    return paused;
  }
  void Go() { std::ofstream(pause_.string() + ".go") << "go\n"; }
  // The exit status; -1 when a signal ended the run or it had to be killed after 90 seconds.
  int Wait() {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + 90s;
    pid_t waited = ended_ ? pid_ : 0;
    while (waited == 0 && (waited = waitpid(pid_, &status_, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(20ms);
    if (waited == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    ended_ = true;
    return waited != 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  ProgramCopy& copy_;
  fs::path pause_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Runs harvelo /AUTO on the job in `copy`, held after its 100th record until `change` has changed the source.
// Returns the exit status (-1 when a signal ended it or it had to be killed).
template <typename Change>
int RunChangingTheSource(ProgramCopy& copy, const std::string& jobText, Change change) {
  StartedRun run(copy, jobText, true);
  if (run.WaitUntilHeld()) change();
  run.Go();
  return run.Wait();
}

// One run of a table of runs side by side: a program copy, a source and a destination of its own.
struct TableRun {
  std::unique_ptr<ProgramCopy> copy = std::make_unique<ProgramCopy>(HARVELO_PROGRAM_PATH);
  fs::path data = copy->folder() / "daten";
  fs::path source = data / "quelle.dbf";
  std::string table;  // the PostgreSQL destination's table
  std::unique_ptr<StartedRun> run;
};

class SourceChangedWhileRead : public ::testing::TestWithParam<const char*> {
 protected:
  bool Postgres() const { return std::string(GetParam()) == "PostgreSQL"; }
  void SetUp() override {
    if (Postgres()) {
      HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
      database_ = std::make_unique<PgTestDatabase>();
    }
    Prepare(data_, "phone", kRecords);
  }
  // A source and a destination in `data` (the PostgreSQL one: `table`) with `contacts` contacts.
  void Prepare(const fs::path& data, const std::string& table, int contacts) const {
    fs::create_directories(data);
    WriteSource(data);
    if (Postgres()) {
      PostgresPhoneBook(*database_, table, contacts);
    } else {
      DbasePhoneBook(data, contacts);
    }
  }
  // A run of the table: its data and destination prepared for `contacts` contacts.
  TableRun PreparedRun(int number, int contacts) const {
    TableRun run;
    run.table = "phone" + std::to_string(number);
    Prepare(run.data, run.table, contacts);
    return run;
  }
  std::string Job(const fs::path& data, const std::string& table, const JobSettings& job = {}) const {
    return Postgres() ? PostgresJob(data, job, *database_, table) : DbaseJob(data, job);
  }
  std::string Job(const std::string& mapped) const { return Job(data_, "phone", JobSettings{mapped}); }
  // The phone book's rows: each key with its INFO1, as often as it is there.
  std::multimap<std::string, std::string> PhoneBookRows(const fs::path& data, const std::string& table) const {
    std::multimap<std::string, std::string> rows;
    std::string text;
    if (Postgres()) {
      text = database_->scalar("select string_agg(id || '|' || coalesce(info1, ''), E'\\n' order by id) from " + table);
      if (text == "<NULL>") text.clear();  // no row
    } else {
      text = dbase::test::dbfreadRows(data / "phonebook.dbf", "ID,INFO1");
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const auto bar = line.find('|');
      rows.emplace(line.substr(0, bar), bar == std::string::npos ? "" : line.substr(bar + 1));
    }
    return rows;
  }
  // The keys the phone book holds, each as often as it is there.
  std::multiset<std::string> PhoneBookIds(const fs::path& data, const std::string& table) const {
    std::multiset<std::string> ids;
    for (const auto& row : PhoneBookRows(data, table)) ids.insert(row.first);
    return ids;
  }
  std::multiset<std::string> PhoneBookIds() const { return PhoneBookIds(data_, "phone"); }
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

  std::unique_ptr<PgTestDatabase> database_;
  ProgramCopy copy_{HARVELO_PROGRAM_PATH};
  fs::path data_ = copy_.folder() / "daten";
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

// One table of changes made while the run waits after its 100th record of 200 in NAME order, each in a run of
// its own (the runs side by side): in every row, every key the source holds when the run has read it is in the
// phone book once, and a row that was there before keeps what was entered into it by hand. Keys the run met
// before they changed or went (re-keyed or deleted behind the cursor) may stay until the next run.
TEST_P(SourceChangedWhileRead, NoKeyTheSourceHoldsWhenItsReadEndsIsDeletedNorLosesItsHandEnteredFields) {
  struct Row {
    const char* change;
    std::function<void(const fs::path& source)> before;  // before the run starts
    std::function<void(const fs::path& source)> during;  // while it waits
    bool staging = false;  // the source is the staging table of a CSV import
  };
  const std::vector<Row> rows{
      {"rewrite of 5 records ahead of the cursor", nullptr, RewriteFiveAheadOfTheCursor},
      {"empty and refill", nullptr, EmptyAndRefill},
      {"append 5", nullptr, AppendFive},
      {"re-key 5 behind the cursor", nullptr, RekeyFiveBehindTheCursor},
      {"delete 5 behind the cursor", nullptr, [](const fs::path& source) { DeleteContacts(source, 20, 25); }},
      {"recall 5 deleted before the run", [](const fs::path& source) { DeleteContacts(source, 30, 35); }, RecallFive},
      {"rewrite of 5 records ahead of the cursor in the staging table of a CSV import", nullptr,
       RewriteFiveInTheStagingTable, true},
  };
  std::vector<TableRun> runs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    runs.push_back(PreparedRun(static_cast<int>(i + 1), kRecords));
    TableRun& run = runs.back();
    JobSettings job;
    if (rows[i].staging) {
      WriteStagingTableAndCsv(run.data);
      run.source = run.data / "staging.dbf";
      job.csvImport = true;
    }
    if (rows[i].before) rows[i].before(run.source);
    run.run = std::make_unique<StartedRun>(*run.copy, Job(run.data, run.table, job), true);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].change);
    if (runs[i].run->WaitUntilHeld()) rows[i].during(runs[i].source);
    runs[i].run->Go();
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].change);
    TableRun& run = runs[i];
    const int status = run.run->Wait();
    const std::string log = run.copy->logText();
    EXPECT_EQ(status, 0) << readFileText(run.copy->folder() / "stderr.txt") << log;
    EXPECT_FALSE(Has(log, "(err)")) << log;
    const std::multimap<std::string, std::string> phoneBook = PhoneBookRows(run.data, run.table);
    const std::set<std::string> held = SourceIds(run.source);
    std::vector<std::string> missing, twice, handEnteredLost;
    for (const std::string& id : held) {
      const std::size_t rowsOfId = phoneBook.count(id);
      if (rowsOfId == 0) missing.push_back(id);
      if (rowsOfId > 1) twice.push_back(id);
      const auto row = phoneBook.find(id);
      const bool before = id[0] == 'D' && id <= Id(kRecords - 1);  // a row of the earlier run
      if (row != phoneBook.end() && before && row->second != HandEntered(id)) handEnteredLost.push_back(id);
    }
    EXPECT_EQ(missing, std::vector<std::string>{}) << log;
    EXPECT_EQ(twice, std::vector<std::string>{}) << log;
    EXPECT_EQ(handEnteredLost, std::vector<std::string>{}) << log;
    if (std::string(rows[i].change) == "append 5") {
      EXPECT_EQ(held.size(), static_cast<std::size_t>(kRecords + 5));
      EXPECT_TRUE(Has(log, "(inf): 5 records added")) << log;
    }
  }
}

// A tag with a FOR condition (AKT: the 100 contacts with AKTIV = "J") or a UNIQUE tag (UAKT on AKTIV: contacts 0
// and 1) as [Quelle] IndexName, into an empty phone book: the run writes the records the tag holds, with the
// delete option off and on.
TEST_P(SourceChangedWhileRead, AForOrUniqueTagWritesTheSameRecordsWhateverTheDeleteOption) {
  std::set<std::string> even;
  for (int n = 0; n < kRecords; n += 2) even.insert(Id(n));
  const std::set<std::string> firstOfEachKey{Id(0), Id(1)};
  struct Row {
    const char* tag;
    bool deleteOption;
    const std::set<std::string>& written;
  };
  const std::vector<Row> rows{
      {"AKT", false, even}, {"AKT", true, even}, {"UAKT", false, firstOfEachKey}, {"UAKT", true, firstOfEachKey}};
  std::vector<TableRun> runs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    runs.push_back(PreparedRun(static_cast<int>(i + 1), 0));
    TableRun& run = runs.back();
    run.run = std::make_unique<StartedRun>(
        *run.copy, Job(run.data, run.table, JobSettings{"NAME", rows[i].tag, rows[i].deleteOption}), false);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(std::string(rows[i].tag) + (rows[i].deleteOption ? ", delete option on" : ", delete option off"));
    const int status = runs[i].run->Wait();
    const std::string log = runs[i].copy->logText();
    EXPECT_EQ(status, 0) << readFileText(runs[i].copy->folder() / "stderr.txt") << log;
    const std::multiset<std::string> ids = PhoneBookIds(runs[i].data, runs[i].table);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), rows[i].written) << log;
    EXPECT_EQ(ids.size(), rows[i].written.size()) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Destinations, SourceChangedWhileRead, ::testing::Values("dBase", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param) == "dBase" ? "Dbase" : "Postgres"; });

}  // namespace
}  // namespace harvelo::test
