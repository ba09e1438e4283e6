// The file commands on real tables: copy, rename and delete of whole families, pack keeping memos and
// indexes valid (read back by dbfread and perl XBase), reindex repairing a stale index, empty keeping the
// structure, with the questions and the progress dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "dbase_test_support.h"
#include "platform/tables/table_error.h"
#include "tablekeeper/model/db_progress.h"
#include "tablekeeper/model/main_frame_model.h"
#include "tablekeeper_test_support.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using harvelo::test::TempDir;
using test::ScriptedUi;

int errorCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const tables::TableError& e) {
    return e.code();
  }
  return 0;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::makePhoneBook(dir_ / "telefon.dbf", {"Meier", "Abel", "Zander", "Kurz", "Berg"});
    progress_.SetActive(true);
    progress_.OnStatusChange = [&](TDBProgress& p, bool&) {
      reports_.push_back(std::to_string(p.PercentDone()) + " " + p.Message() + (ui_.progressVisible ? "" : " (hidden)"));
    };
    model_.FormCreate(dir_.path());
    model_.FileListBoxesChange("telefon.dbf");
  }

  std::string column(int field = 0) {
    std::string out;
    for (int r = 0; r < model_.Grid()->rowCount(); ++r) out += model_.Grid()->row(r)[static_cast<std::size_t>(field)] + ",";
    return out;
  }

  ScriptedUi ui_;
  dbase::CallbackRegistry session_;
  TDBProgress progress_{session_};
  std::vector<std::string> reports_;
  MainFrameModel model_{ui_, session_};
  TempDir dir_;
};

TEST_F(FileCommandsTest, CopyAsksForATargetWithTheTablesExtension) {
  model_.CopyBtnClick();  // dialog cancelled
  ASSERT_EQ(ui_.fileRequests.size(), 1u);
  EXPECT_EQ(ui_.fileRequests[0].filter, "dBase tables|*.dbf");
  EXPECT_EQ(ui_.fileRequests[0].defaultExtension, "dbf");
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"telefon.dbf", "telefon.dbt", "telefon.mdx"}));

  ui_.fileAnswers = {dir_ / "kopie.txt"};
  EXPECT_EQ(errorCode([&] { model_.CopyBtnClick(); }), 9987);
  EXPECT_EQ(namesIn(dir_.path()).size(), 3u);
  EXPECT_EQ(ui_.busyDepth, 0);

  ui_.fileAnswers = {dir_ / "kopie"};  // the extension is added
  model_.CopyBtnClick();
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"kopie.dbf", "kopie.dbt", "kopie.mdx", "telefon.dbf",
                                                            "telefon.dbt", "telefon.mdx"}));
  EXPECT_EQ(model_.Files(), (std::vector<std::string>{"kopie.dbf", "telefon.dbf"}));
  EXPECT_EQ(model_.SelectedFile(), "telefon.dbf");
  ASSERT_NE(model_.Table1(), nullptr);  // still open
  // The copy is a whole table: memos and index, read by independent readers.
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "kopie.dbf", "NAME,INFO"),
            "Meier|Memo Meier\nAbel|Memo Abel\nZander|Memo Zander\nKurz|Memo Kurz\nBerg|Memo Berg\n");
  EXPECT_EQ(dbase::test::perlTagEntries(dir_ / "kopie.mdx", "NAME").size(), 5u);

  // No overwrite, also of a table whose name differs only in letter case (its memo file would be shared).
  for (const char* name : {"kopie.dbf", "KOPIE.DBF", "Kopie"}) {
    ui_.fileAnswers = {dir_ / name};
    EXPECT_EQ(errorCode([&] { model_.CopyBtnClick(); }), tables::code::kTargetExists) << name;
  }
  EXPECT_EQ(namesIn(dir_.path()).size(), 6u);

  // A folder the copy may not write into: the message names the target (root may write anywhere but /proc).
  fs::path closed = dir_ / "zu";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() == 0) closed = "/proc";
  ui_.fileAnswers = {closed / "kopie.dbf"};
  try {
    model_.CopyBtnClick();
    ADD_FAILURE() << "copied into " << closed;
  } catch (const tables::TableError& e) {
    EXPECT_EQ(std::string(e.what()).find((closed / "kopie.dbf").string()), std::string(e.what()).find('/')) << e.what();
  }
  fs::permissions(dir_ / "zu", fs::perms::owner_all);
}

TEST_F(FileCommandsTest, RenameMovesTheFamilyAndOpensItUnderTheNewName) {
  // An edit in progress: Cancel on the save question stops the rename with the table open.
  model_.Navigate([](RecordWindow& w) { w.setValue(0, "Neu"); });
  ui_.fileAnswers = {dir_ / "neu.dbf"};
  ui_.saveAnswers = {SaveAnswer::Cancel};
  EXPECT_THROW(model_.RenameBtnClick(), SilentAbort);
  EXPECT_EQ(ui_.busyDepth, 0);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_EQ(model_.Grid()->state(), tables::EditState::Edit);
  EXPECT_FALSE(fs::exists(dir_ / "neu.dbf"));

  ui_.fileAnswers = {dir_ / "neu.dbf"};
  ui_.saveAnswers = {SaveAnswer::Yes};
  model_.RenameBtnClick();
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"neu.dbf", "neu.dbt", "neu.mdx"}));
  EXPECT_EQ(model_.SelectedFile(), "neu.dbf");
  EXPECT_EQ(model_.Caption(), (dir_ / "neu.dbf").string());
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_TRUE(model_.Table1()->isExclusive());
  EXPECT_EQ(column(), "Neu,Abel,Zander,Kurz,Berg,");

  // A failed rename (the target exists) leaves the table open shared.
  test::makePhoneBook(dir_ / "da.dbf", {"X"});
  ui_.fileAnswers = {dir_ / "da.dbf"};
  EXPECT_EQ(errorCode([&] { model_.RenameBtnClick(); }), tables::code::kTargetExists);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_FALSE(model_.Table1()->isExclusive());
  EXPECT_EQ(model_.Buttons().RenameBtn, false);
}

TEST_F(FileCommandsTest, DeleteRemovesTheFamilyAfterConfirmation) {
  ui_.confirmAnswers = {false};
  model_.DeleteBtnClick();
  EXPECT_EQ(ui_.shown.back(), "Wollen Sie die Datei wirklich löschen?");
  EXPECT_EQ(namesIn(dir_.path()).size(), 3u);
  ASSERT_NE(model_.Table1(), nullptr);

  model_.DeleteBtnClick();
  EXPECT_TRUE(namesIn(dir_.path()).empty());
  EXPECT_EQ(model_.Table1(), nullptr);
  EXPECT_EQ(model_.SelectedFile(), "");
  EXPECT_TRUE(model_.Files().empty());
  EXPECT_EQ(model_.Caption(), "");
  EXPECT_EQ(model_.Buttons(), ButtonStates{});
}

// A table that, once closed, lets a hook run (another user opening it in the moment between the close and the
// file operation).
class CloseHook : public test::DelegatingTable {
 public:
  CloseHook(std::unique_ptr<tables::Table> inner, std::function<void()> hook)
      : DelegatingTable(std::move(inner)), hook_(std::move(hook)) {}
  void close() override {
    t_->close();
    if (hook_) hook_();
  }

 private:
  std::function<void()> hook_;
};

TEST_F(FileCommandsTest, FailedDeleteLeavesTheTableOpenExclusively) {
  std::unique_ptr<tables::Table> other;
  bool armed = false;
  model_.SetOpener([&](const fs::path& p, tables::Access a, const tables::OpenOptions& o) {
    other.reset();
    return std::make_unique<CloseHook>(tables::openTable(p, a, o), [&, p] {
      if (armed) other = tables::openTable(p, tables::Access::Shared);
      armed = false;
    });
  });
  model_.FileListBoxesChange("");
  model_.FileListBoxesChange("telefon.dbf");
  armed = true;
  EXPECT_EQ(errorCode([&] { model_.DeleteBtnClick(); }), tables::code::kTableBusy);
  EXPECT_EQ(namesIn(dir_.path()).size(), 3u);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_TRUE(model_.Table1()->isExclusive());
  EXPECT_TRUE(model_.Buttons().DeleteBtn);
}

TEST_F(FileCommandsTest, PackRemovesDeletedRecordsAndKeepsMemosAndIndexes) {
  model_.Navigate([](RecordWindow& w) { w.moveTo(1); });
  model_.DeleteRecord();
  model_.Navigate([](RecordWindow& w) { w.moveTo(2); });  // Kurz
  model_.DeleteRecord();
  ui_.confirmAnswers = {false};
  model_.PackBtnClick();
  EXPECT_EQ(ui_.shown.back(), texts::kPackWarning);
  EXPECT_EQ(ui_.progressShows, 0);

  model_.PackBtnClick();
  EXPECT_EQ(ui_.progressShows, 1);
  EXPECT_FALSE(ui_.progressVisible);
  EXPECT_EQ(ui_.busyDepth, 0);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.front().find("(hidden)"), std::string::npos);  // reported while the dialog was shown
  ASSERT_NE(model_.Table1(), nullptr);  // stays open, on the same row
  EXPECT_EQ(model_.Panel1Caption(), "3 von 3");
  model_.Navigate([](RecordWindow& w) { w.moveTo(1); });
  EXPECT_EQ(model_.Panel1Caption(), "2 von 3");

  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "telefon.dbf", "NAME,INFO"),
            "Meier|Memo Meier\nZander|Memo Zander\nBerg|Memo Berg\n");
  auto entries = dbase::test::perlTagEntries(dir_ / "telefon.mdx", "NAME");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first.substr(0, 4), "Berg");
  EXPECT_EQ(entries[0].second, 3);
  model_.IndexComboChange("NAME");
  EXPECT_EQ(column(), "Berg,Meier,Zander,");
  EXPECT_EQ(column(4), "(MEMO),(MEMO),(MEMO),");
}

TEST_F(FileCommandsTest, ReindexRepairsAStaleIndexThatKeptTheTableFromOpening) {
  model_.CloseTable();
  fs::copy_file(dir_ / "telefon.mdx", dir_ / "alt.mdx");
  {
    auto t = tables::openTable(dir_ / "telefon.dbf", tables::Access::Exclusive);
    t->append();
    t->setText(0, "Aaron");
    t->post();
  }
  fs::copy_file(dir_ / "alt.mdx", dir_ / "telefon.mdx", fs::copy_options::overwrite_existing);

  model_.FileListBoxesChange("telefon.dbf");
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{"Index zerstört, Datei muß reorganisiert werden"}));
  ASSERT_NE(model_.Table1(), nullptr);  // open without its index, exclusively, for the repair
  EXPECT_TRUE(model_.Buttons().Reorg);
  EXPECT_EQ(model_.IndexItems(), (std::vector<std::string>{"Sortierung"}));
  EXPECT_EQ(column(), "Meier,Abel,Zander,Kurz,Berg,Aaron,");
  EXPECT_THROW(model_.Navigate([](RecordWindow& w) { w.setValue(0, "x"); }), tables::TableError);

  ui_.confirmAnswers = {false};
  model_.ReorgClick();
  EXPECT_EQ(ui_.shown.back(), texts::kReindexWarning);
  model_.ReorgClick();
  EXPECT_EQ(ui_.progressShows, 1);
  EXPECT_EQ(model_.IndexItems(), (std::vector<std::string>{"Sortierung", "NAME", "PLZ"}));
  model_.IndexComboChange("NAME");
  EXPECT_EQ(column(), "Aaron,Abel,Berg,Kurz,Meier,Zander,");
  EXPECT_EQ(dbase::test::perlTagEntries(dir_ / "telefon.mdx", "NAME").size(), 6u);
  // And the table opens normally again.
  model_.FileListBoxesChange("telefon.dbf");
  EXPECT_EQ(ui_.shown.size(), 3u);
  EXPECT_EQ(model_.IndexItems().size(), 3u);
}

TEST_F(FileCommandsTest, ReindexOfATableWithoutIndexSaysThereIsNone) {
  dbase::createTable(dir_ / "ohne.dbf", {{"NAME", 'C', 20, 0}});
  model_.RereadFiles();
  model_.FileListBoxesChange("ohne.dbf");
  ASSERT_NE(model_.Table1(), nullptr);
  model_.ReorgClick();
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{texts::kNoIndexToRebuild}));
  EXPECT_EQ(ui_.progressShows, 0);
  EXPECT_FALSE(fs::exists(dir_ / "ohne.mdx"));
}

// A user who may write the table but is not in the group of its files packs it: the new files cannot take that
// group, and the tool says so for each of them.
TEST_F(FileCommandsTest, PackThatCannotKeepTheFilesGroupSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "taking another user's identity needs root";
  const uid_t nobody = 65534;
  const gid_t daemonGroup = 1;
  model_.FileListBoxesChange("");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  for (const char* name : {"telefon.dbf", "telefon.dbt", "telefon.mdx"}) {
    ASSERT_EQ(::chown((dir_ / name).c_str(), nobody, daemonGroup), 0);
    ASSERT_EQ(::chmod((dir_ / name).c_str(), 0660), 0);
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(3);
    std::string shown;
    try {
      ScriptedUi ui;
      dbase::CallbackRegistry session;
      MainFrameModel model(ui, session);
      model.FormCreate(dir_.path());
      model.FileListBoxesChange("telefon.dbf");
      model.PackBtnClick();
      for (const std::string& text : ui.shown) shown += text + "\n";
    } catch (const std::exception& e) {
      shown = std::string("failed: ") + e.what();
    }
    const bool written = ::write(out[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size());
    _exit(written ? 0 : 4);
  }
  ::close(out[1]);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  const std::string nobodysGroup = ::getgrgid(nobody) ? ::getgrgid(nobody)->gr_name : std::to_string(nobody);
  for (const char* name : {"telefon.dbf", "telefon.dbt", "telefon.mdx"}) {
    EXPECT_NE(shown.find((dir_ / name).string() + " could not keep its owner: it belonged to nobody:daemon and now "
                         "belongs to nobody:" + nobodysGroup),
              std::string::npos)
        << shown;
  }
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "telefon.dbf", "NAME"), "Meier\nAbel\nZander\nKurz\nBerg\n");
}

TEST_F(FileCommandsTest, EmptyKeepsTheStructure) {
  ui_.confirmAnswers = {false};
  model_.LeerenClick();
  EXPECT_EQ(ui_.shown.back(), "Wollen Sie alle Datensätze wirklich löschen?");
  EXPECT_EQ(model_.Grid()->recordCount(), 5);

  model_.LeerenClick();
  EXPECT_EQ(model_.Grid()->rowCount(), 0);
  EXPECT_EQ(model_.Panel1Caption(), "1 von 0");
  EXPECT_EQ(ui_.progressShows, 1);
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "telefon.dbf", "NAME"), "");
  auto t = model_.Table1();
  EXPECT_EQ(t->fields().size(), 5u);
  EXPECT_EQ(t->indexNames(), (std::vector<std::string>{"NAME", "PLZ"}));
  // The emptied table takes new records, indexed.
  model_.Navigate([](RecordWindow& w) {
    w.insert();
    w.setValue(0, "Neu");
    w.post();
  });
  model_.IndexComboChange("NAME");
  EXPECT_EQ(column(), "Neu,");
  model_.FileListBoxesChange("");  // the index reaches the disk when the table is closed
  EXPECT_EQ(dbase::test::perlTagEntries(dir_ / "telefon.mdx", "NAME").size(), 1u);
}

// The order chosen in the index list holds after a pack and an empty: the grid, the record numbers and a
// following export go by it.
TEST_F(FileCommandsTest, PackAndEmptyKeepTheChosenOrder) {
  model_.IndexComboChange("NAME");
  model_.PackBtnClick();
  EXPECT_EQ(model_.IndexItems()[static_cast<std::size_t>(model_.IndexItemIndex())], "NAME");
  EXPECT_EQ(model_.Table1()->indexName(), "NAME");
  EXPECT_EQ(column(), "Abel,Berg,Kurz,Meier,Zander,");
  ui_.fileAnswers = {dir_ / "export.txt"};
  model_.ExportbtnClick();
  const std::string exported = test::readFile(dir_ / "export.txt");
  EXPECT_EQ(exported.substr(0, exported.find('\t', exported.find('\n'))), "NAME\tVORNAME\tTELEFON\tPLZ\tINFO\r\nAbel");
  EXPECT_LT(exported.find("\nBerg\t"), exported.find("\nMeier\t"));

  model_.LeerenClick();
  EXPECT_EQ(model_.Table1()->indexName(), "NAME");
  model_.Navigate([](RecordWindow& w) {
    for (const char* name : {"Zeller", "Adam"}) {
      w.insert();
      w.setValue(0, name);
      w.post();
    }
  });
  model_.Navigate([](RecordWindow& w) { w.first(); });
  EXPECT_EQ(column(), "Adam,Zeller,");
}

// ASCII-Export and Packen leave the user on the record and in the order they had: the grid's
// current row, the index list, the table's order, and the panel with the record's number (after a pack its new
// one, the deleted record before it gone). A "-" right after deletes that record, not the last one.
TEST_F(FileCommandsTest, CommandsThatWalkTheTableLeaveTheUserOnTheirRecord) {
  struct Command {
    const char* name;
    std::function<void()> run;
    const char* panel;  // Kurz: physical record 4, after a pack 3
  };
  const Command commands[] = {
      {"ASCII-Export", [&] {
         ui_.fileAnswers = {dir_ / "export.txt"};
         model_.ExportbtnClick();
       }, "4 von 4"},
      {"Packen", [&] { model_.PackBtnClick(); }, "3 von 4"},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    model_.FileListBoxesChange("");
    for (const char* file : {"telefon.dbf", "telefon.dbt", "telefon.mdx"}) fs::remove(dir_ / file);
    test::makePhoneBook(dir_ / "telefon.dbf", {"Meier", "Abel", "Zander", "Kurz", "Berg"});
    model_.FileListBoxesChange("telefon.dbf");
    model_.IndexComboChange("NAME");
    model_.DeleteRecord();  // Abel, the first in the order
    model_.Navigate([](RecordWindow& w) { w.moveTo(1); });
    ASSERT_EQ(model_.Grid()->row(1)[0], "Kurz");
    ASSERT_EQ(model_.Panel1Caption(), "4 von 4");
    ASSERT_TRUE(model_.Buttons().Strukturbtn);

    command.run();
    ASSERT_NE(model_.Table1(), nullptr);
    EXPECT_EQ(model_.Grid()->currentRow(), 1);
    EXPECT_EQ(model_.Grid()->row(1)[0], "Kurz");
    EXPECT_EQ(model_.Panel1Caption(), command.panel);
    EXPECT_EQ(model_.IndexItems()[static_cast<std::size_t>(model_.IndexItemIndex())], "NAME");
    EXPECT_EQ(model_.Table1()->indexName(), "NAME");
    EXPECT_EQ(model_.Caption(), (dir_ / "telefon.dbf").string());

    EXPECT_TRUE(model_.DeleteRecord());
    EXPECT_EQ(column(), "Berg,Meier,Zander,");
    EXPECT_EQ(model_.Grid()->row(model_.Grid()->currentRow())[0], "Meier");
  }
}

}  // namespace
}  // namespace harvelo::tablekeeper
