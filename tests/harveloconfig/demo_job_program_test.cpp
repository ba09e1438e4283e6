// The demo job as an administrator meets it: written by hand (examples/demo/demo.ini, five mapped fields),
// run by harvelo, opened in the editor and saved without an edit (or saved under another name), and run
// again: the phone book is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/ini/ini_file.h"
#include "common/ini/job_file_keys.h"
#include "harveloconfig/model/job_editor.h"
#include "dbase_test_support.h"
#include "program_copy.h"
#include "scripted_dialogs.h"
#include "sqlite_test_file.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::editor {
namespace {

namespace fs = std::filesystem;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The rows without their last field, the source name (which names the job file: harvelo + its base name).
std::string WithoutSourceNames(const std::string& rows) {
  std::string kept;
  std::size_t start = 0;
  while (start <= rows.size()) {
    std::size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    const std::string row = rows.substr(start, end - start);
    kept += row.substr(0, row.rfind('|')) + "\n";
    start = end + 1;
  }
  return kept;
}

// A job editor with settings of its own.
struct DemoEditor {
  test::TempDir settings;
  test::ScriptedDialogs dialogs;
  JobEditor editor{dialogs, EditorSettings(RegistryStore(RegistryRoot::CurrentUser, settings / "registry")),
                   settings.path()};
};

// The demo's files in the folder of a copy of harvelo: the table with its index, the job, and a new phone
// book made as docs/turbodb.md says.
class DemoJob : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"people.dbf", "people.mdx"}) {
      fs::copy_file(test::sourceDir() / "examples/demo" / file, harvelo_ / file);
    }
    WriteJob({});
  }

  // The demo job with each pair's first text replaced by its second.
  void WriteJob(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string text = Replaced(test::readFile(test::sourceDir() / "examples/demo/demo.ini"), "{demo folder}",
                                harvelo_.folder().string());
    for (const auto& [from, to] : changes) text = Replaced(text, from, to);
    test::writeFile(job(), text);
  }

  fs::path job() const { return harvelo_ / "demo.ini"; }
  fs::path phoneBook() const { return harvelo_ / "phonebook.tdb"; }

  // Runs the job file on a new phone book; the phone book's rows.
  std::string Run(const fs::path& jobFile) {
    fs::remove(phoneBook());
    test::sqliteExec(phoneBook(), test::readFile(test::sourceDir() / "docs/turbodb-phonebook.sql"));
    const auto finished = harvelo_.run({"/AUTO", "/INI:" + jobFile.string()}, std::chrono::seconds(60));
    EXPECT_TRUE(finished.has_value()) << harvelo_.logText();
    if (finished) {
      EXPECT_EQ(finished->exitStatus, 0) << finished->errorOutput << harvelo_.logText();
    }
    return test::sqliteScalar(phoneBook(),
                              "select group_concat(row, char(10)) from (select id || '|' || ifnull(name, '') || '|' || "
                              "ifnull(vorname, '') || '|' || ifnull(firma, '') || '|' || ifnull(buero, '') || '|' || "
                              "ifnull(buero_nr, '') || '|' || ifnull(mobil, '') || '|' || ifnull(mobil_nr, '') || '|' "
                              "|| ifnull(info1, '') || '|' || sourcefield as row from phonebook order by id)");
  }
  std::string Run() { return Run(job()); }

  test::ProgramCopy harvelo_{HARVELO_PROGRAM_PATH};
};

TEST_F(DemoJob, OpenedAndSavedUntouchedRunsAsItDid) {
  const std::string before = Run();
  EXPECT_NE(before.find("1004|Wei\xc3\x9f|Dieter|Harvelo Demo GmbH|030 1234-400|"), std::string::npos) << before;
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 5) << before;

  DemoEditor demo;
  JobEditor& editor = demo.editor;
  test::ScriptedDialogs& dialogs = demo.dialogs;
  ASSERT_TRUE(editor.LoadJobFile(job()));
  EXPECT_EQ(editor.IsJobModified(), Modification::Unchanged);  // no close question on the untouched job
  ASSERT_TRUE(editor.SaveJobFile(true)) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
  EXPECT_EQ(IniFile(job()).readString("Quelle", "Anzahl", ""), "5");
  EXPECT_EQ(IniFile(job()).readString("Quelle", "q6", "<missing>"), "");

  EXPECT_EQ(Run(), before);
  EXPECT_EQ(harvelo_.logText().find("(err)"), std::string::npos) << harvelo_.logText();
}

// An untouched job keeps what it maps: a count below the rows it fills (BUERO and MOBIL kept for later), and
// a mapping beyond the editor's 31 rows (harvelo reads 39).
TEST_F(DemoJob, UntouchedJobSavedMapsTheSameFields) {
  const std::vector<std::pair<std::string, std::string>> jobs[] = {
      {{"Anzahl=5", "Anzahl=3"}},
      {{"Anzahl=5", "Anzahl=32"}, {"q5=MOBIL", "q5=MOBIL\nq32=FIRMA"}, {"z5=mobil", "z5=mobil\nz32=info1"}},
  };
  for (const auto& changes : jobs) {
    WriteJob(changes);
    const std::string before = Run();
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 5) << before;
    DemoEditor demo;
    JobEditor& editor = demo.editor;
    test::ScriptedDialogs& dialogs = demo.dialogs;
    ASSERT_TRUE(editor.LoadJobFile(job()));
    ASSERT_TRUE(editor.SaveJobFile(true)) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
    EXPECT_EQ(Run(), before) << changes.front().second;
  }
}

// "save as" gives a file that harvelo runs exactly as the original: a new file, an existing job replaced, a
// picture named like a job file replaced. The original holds keys the editor never writes (a digits-only
// conversion, a daily start time, the row identifier column) and a section of another tool.
TEST_F(DemoJob, SavedAsCopiesRunAsTheOriginal) {
  WriteJob({{"[Defaults]", "[Defaults]\nAuto=06:30"},
            {"Anzahl=5", "Anzahl=5\nconvert4=1"},
            {"Quellenfeld=sourcefield", "Quellenfeld=sourcefield\nID=uid"},
            {"z5=mobil", "z5=mobil\n; read by another tool\n[Custom]\nexport=1"}});
  const std::string original = Run();
  EXPECT_NE(original.find("1004|Wei\xc3\x9f|Dieter|Harvelo Demo GmbH|301234400|"), std::string::npos) << original;

  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\rIHDR\0\0\0\x10", 12);
  const std::pair<const char*, std::string> targets[] = {
      {"copy.ini", ""},
      {"B.ini", "[Defaults]\nDESTINATION_TurboDB=1\nAuto=23:00\n[Quelle]\nconvert1=1\n[Other]\nkept=1\n"},
      {"copy_pic.ini", png}};
  for (const auto& [name, before] : targets) {
    const fs::path copy = harvelo_ / name;
    if (!before.empty()) test::writeFile(copy, before);
    DemoEditor demo;
    JobEditor& editor = demo.editor;
    test::ScriptedDialogs& dialogs = demo.dialogs;
    ASSERT_TRUE(editor.LoadJobFile(job()));
    ASSERT_TRUE(editor.SaveJobFileAs(copy)) << (dialogs.errors.empty() ? "" : dialogs.errors.back());
    const IniFile saved(copy);
    EXPECT_EQ(saved.readString("Defaults", "Auto", ""), "06:30") << name;
    EXPECT_EQ(saved.readString("Custom", "export", ""), "1") << name;
    EXPECT_FALSE(saved.sectionExists("Other")) << name;
    EXPECT_EQ(WithoutSourceNames(Run(copy)), WithoutSourceNames(original)) << name;
  }
}

// A hand-written CSV job whose delimiter is a blank in quotes, run unattended into a dBase phone book: opened in
// the editor and saved without an edit, it imports and synchronises the same three records, as harvelo reads the
// same delimiter. ("save as" writes the same text: job_file_load_save_test.cpp reads its values back.)
TEST(CsvJob, QuotedBlankDelimiterRunsAsBeforeAfterAnUntouchedSave) {
  test::ProgramCopy harvelo{HARVELO_PROGRAM_PATH};
  const fs::path folder = harvelo.folder();
  std::vector<dbase::FieldDef> staging;
  for (std::string_view name : jobfile::keys::kImportColumnKeys) staging.push_back({std::string(name), 'C', 60, 0});
  for (const char* name : {"BUERO_NR", "MOBIL_NR", "ALTERN_NR", "PRIVAT_NR"}) staging.push_back({name, 'C', 40, 0});
  dbase::createTable(folder / "staging.dbf", staging, {{"ID", "ID", "", false, false}});
  test::writeFile(folder / "kontakte.csv", "Berger Anna K1\nClausen Bernd K2\nDorn Carla K3\n");
  const fs::path job = folder / "job.ini";
  test::writeFile(job, "[Defaults]\nDESTINATION_dbase=1\nLoesche_nicht_vorhandene=1\nBestaetige_Loeschen=0\n"
                       "Generiere_KPX=0\nlog=1\n[CSV]\naktiv=1\npfad=" + (folder / "kontakte.csv").string() +
                       "\ndelimiter=\" \"\ncount=2\nNAME=1\nVORNAME=2\nID=3\n[Quelle]\nDataBaseName=" +
                       folder.string() + "\nTableName=staging.dbf\nIndexName=ID\nSchluessel=ID\nAnzahl=2\nq1=NAME\n"
                       "q2=VORNAME\n[Ziel]\nDataBaseName=" + folder.string() +
                       "\nTableName=phonebook.dbf\nIndexName=ID\nSchluessel=ID\nMerkerfeld=MERKER\nz1=NAME\nz2=VORNAME\n");
  // Runs the job file on a new copy of the example dBase phone book; its rows.
  const auto run = [&](const fs::path& jobFile) {
    for (const char* ext : {"dbf", "dbt", "mdx"}) {
      const std::string name = std::string("phonebook.") + ext;
      fs::copy_file(test::sourceDir() / "examples/dbase-phonebook" / name, folder / name,
                    fs::copy_options::overwrite_existing);
    }
    const auto finished = harvelo.run({"/AUTO", "/INI:" + jobFile.string()}, std::chrono::seconds(60));
    EXPECT_TRUE(finished.has_value()) << harvelo.logText();
    if (finished) EXPECT_EQ(finished->exitStatus, 0) << finished->errorOutput << harvelo.logText();
    return dbase::test::dbfreadRows(folder / "phonebook.dbf", "ID,NAME,VORNAME");
  };
  const std::string rows = "K1|Berger|Anna\nK2|Clausen|Bernd\nK3|Dorn|Carla\n";
  ASSERT_EQ(run(job), rows) << "the hand-written job";

  DemoEditor demo;
  ASSERT_TRUE(demo.editor.LoadJobFile(job));
  ASSERT_TRUE(demo.editor.SaveJobFile(true)) << (demo.dialogs.messages.empty() ? "" : demo.dialogs.messages.back());
  EXPECT_NE(test::readFile(job).find("\ndelimiter=\" \"\n"), std::string::npos) << test::readFile(job);
  EXPECT_EQ(run(job), rows) << "saved untouched";
  EXPECT_EQ(harvelo.logText().find("CSV Error"), std::string::npos) << harvelo.logText();
}

// The demo table's production index is one that other programs read too: perl's XBase walks its tag ID.
TEST_F(DemoJob, ShippedIndexIsReadByAnIndependentReader) {
  const auto entries = dbase::test::perlTagEntries(test::sourceDir() / "examples/demo/people.mdx", "ID");
  ASSERT_EQ(entries.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(entries[static_cast<std::size_t>(i)].first, std::to_string(1001 + i));
    EXPECT_EQ(entries[static_cast<std::size_t>(i)].second, i + 1);
  }
}

}  // namespace
}  // namespace harvelo::editor
