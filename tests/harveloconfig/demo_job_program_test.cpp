// The demo job as an administrator meets it: written by hand (examples/demo/demo.ini, five mapped fields),
// run by harvelo, opened in the editor and saved without an edit, and run again: the phone book is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "common/ini/ini_file.h"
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

// The demo's files in the folder of a copy of harvelo: the table with its index, the job, and a new phone
// book made as docs/turbodb.md says.
class DemoJob : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"people.dbf", "people.mdx"}) {
      fs::copy_file(test::sourceDir() / "examples/demo" / file, harvelo_ / file);
    }
    test::writeFile(job(), Replaced(test::readFile(test::sourceDir() / "examples/demo/demo.ini"), "{demo folder}",
                                    harvelo_.folder().string()));
  }

  fs::path job() const { return harvelo_ / "demo.ini"; }
  fs::path phoneBook() const { return harvelo_ / "phonebook.tdb"; }

  // Runs the job on a new phone book; the phone book's rows.
  std::string Run() {
    fs::remove(phoneBook());
    test::sqliteExec(phoneBook(), test::readFile(test::sourceDir() / "docs/turbodb-phonebook.sql"));
    const auto finished = harvelo_.run({"/AUTO", "/INI:" + job().string()}, std::chrono::seconds(60));
    EXPECT_TRUE(finished.has_value()) << harvelo_.logText();
    if (finished) {
      EXPECT_EQ(finished->exitStatus, 0) << finished->errorOutput << harvelo_.logText();
    }
    return test::sqliteScalar(phoneBook(),
                              "select group_concat(row, char(10)) from (select id || '|' || name || '|' || vorname || "
                              "'|' || firma || '|' || buero || '|' || buero_nr || '|' || ifnull(mobil, '') || '|' || "
                              "ifnull(mobil_nr, '') || '|' || sourcefield as row from phonebook order by id)");
  }

  test::ProgramCopy harvelo_{HARVELO_PROGRAM_PATH};
};

TEST_F(DemoJob, OpenedAndSavedUntouchedRunsAsItDid) {
  const std::string before = Run();
  EXPECT_NE(before.find("1004|Wei\xc3\x9f|Dieter|Harvelo Demo GmbH|030 1234-400|"), std::string::npos) << before;
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 5) << before;

  test::TempDir settings;
  test::ScriptedDialogs dialogs;
  JobEditor editor(dialogs, EditorSettings(RegistryStore(RegistryRoot::CurrentUser, settings / "registry")),
                   settings.path());
  ASSERT_TRUE(editor.LoadJobFile(job()));
  EXPECT_EQ(editor.IsJobModified(), Modification::Unchanged);  // no close question on the untouched job
  ASSERT_TRUE(editor.SaveJobFile(true)) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
  EXPECT_EQ(IniFile(job()).readString("Quelle", "Anzahl", ""), "5");
  EXPECT_EQ(IniFile(job()).readString("Quelle", "q6", "<missing>"), "");

  EXPECT_EQ(Run(), before);
  EXPECT_EQ(harvelo_.logText().find("(err)"), std::string::npos) << harvelo_.logText();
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
